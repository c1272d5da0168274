// The phone dashboard server on loopback: how many "/api/meta" requests a second it answers to
// eight phones at once (target: 5,000), and what fifty open live streams cost the process over 20 s
// of broadcasts at the display tick's rate (target: under 5 % of one core).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "BenchFolder.h"
#include "app/BenchApplication.h"
#include "dashboard/DashboardServer.h"
#include "model/AppModel.h"
#include "support/app/AppModelProbe.h"
#include "support/app/FakeAppServices.h"

namespace vantrel {
namespace {

constexpr const char* token = "0123456789abcdef0123456789abcdef";

int connectTo(std::uint16_t port) {
  const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (descriptor >= 0 && ::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    return descriptor;
  }
  if (descriptor >= 0) ::close(descriptor);
  return -1;
}

/// One request on its own connection, read until the server closes it; whether an answer came.
bool exchange(std::uint16_t port, const std::string& request) {
  const int descriptor = connectTo(port);
  if (descriptor < 0) return false;
  bool answered = ::send(descriptor, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
  char buffer[16384];
  std::size_t received = 0;
  for (ssize_t count; answered && (count = ::recv(descriptor, buffer, sizeof buffer, 0)) > 0;) {
    received += static_cast<std::size_t>(count);
  }
  ::close(descriptor);
  return answered && received > 0;
}

double processCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double threadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + now.tv_nsec / 1e9;
}

/// A model over a fresh HOME and a server on 127.0.0.1 serving it, paired with `token`.
struct ServedModel {
  ServedModel() {
    bench::ensureApplication();
    ::setenv("HOME", home.path().c_str(), 1);
    home.write("index.html", "<p>gauges</p>");
    server.start(model, token);
  }
  ~ServedModel() { server.stop(); }

  bench::BenchFolder home;
  test::FakeAppServices fakes;
  AppModel model{fakes.services()};
  DashboardServer server{fakes.executor, home.path(), 0, "127.0.0.1"};
};

void metaRequestsFromEightPhones(benchmark::State& state) {
  ServedModel served;
  const std::uint16_t port = served.server.listeningPort();
  const std::string request =
      std::string("GET /api/meta HTTP/1.1\r\nHost: phone\r\nCookie: vantrel_dash=") + token + "\r\n\r\n";
  constexpr int phones = 8;
  constexpr int requestsPerPhone = 500;
  std::int64_t answered = 0;
  for (auto _ : state) {
    std::atomic<std::int64_t> count = 0;
    std::vector<std::thread> clients;
    for (int phone = 0; phone < phones; ++phone) {
      clients.emplace_back([&] {
        for (int i = 0; i < requestsPerPhone; ++i) count += exchange(port, request) ? 1 : 0;
      });
    }
    for (std::thread& client : clients) client.join();
    answered += count;
  }
  state.counters["requests_per_second"] = benchmark::Counter(double(answered), benchmark::Counter::kIsRate);
  state.counters["unanswered"] = double(state.iterations() * phones * requestsPerPhone - answered);
}
BENCHMARK(metaRequestsFromEightPhones)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2);

void fiftyStreamsFor20Seconds(benchmark::State& state) {
  ServedModel served;
  const std::uint16_t port = served.server.listeningPort();
  constexpr int streams = 50;
  constexpr double seconds = 20;
  for (auto _ : state) {
    // The phones are one thread that reads and drops what comes; its own cost is left out.
    std::atomic<bool> done = false;
    std::atomic<double> readerCpu = 0;
    std::vector<int> sockets;
    for (int i = 0; i < streams; ++i) {
      const int descriptor = connectTo(port);
      const std::string request = std::string("GET /stream HTTP/1.1\r\nCookie: vantrel_dash=") + token + "\r\n\r\n";
      if (descriptor >= 0) ::send(descriptor, request.data(), request.size(), MSG_NOSIGNAL);
      sockets.push_back(descriptor);
    }
    std::thread reader([&] {
      std::vector<pollfd> watched;
      for (const int descriptor : sockets) watched.push_back({descriptor, POLLIN, 0});
      char buffer[65536];
      while (!done) {
        if (::poll(watched.data(), watched.size(), 50) <= 0) continue;
        for (pollfd& watch : watched) {
          if (watch.revents & POLLIN) ::recv(watch.fd, buffer, sizeof buffer, 0);
        }
      }
      readerCpu = threadCpuSeconds();
    });

    const double cpuBefore = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
      served.fakes.executor.runPending();
      served.server.broadcast(served.model);
      std::this_thread::sleep_for(std::chrono::milliseconds(66));  // the display tick
    }
    done = true;
    reader.join();
    const double serverCpu = processCpuSeconds() - cpuBefore - readerCpu;
    state.counters["core_percent"] = 100 * serverCpu / seconds;
    for (const int descriptor : sockets) {
      if (descriptor >= 0) ::close(descriptor);
    }
  }
  state.counters["streams"] = streams;
}
BENCHMARK(fiftyStreamsFor20Seconds)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

double residentMegabytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

/// A phone that opens the stream and never reads it while frames of some 300 kB go out: the process
/// must not pile them up (target: it grows by under 10 MB) and drops the phone once a frame waited 10 s.
void aStreamThatNeverReads(benchmark::State& state) {
  ServedModel served;
  const std::uint16_t port = served.server.listeningPort();
  Sample sample{1.0, {}, false};
  for (int i = 0; i < 3000; ++i) sample.values["channel_with_a_rather_long_name_" + std::to_string(i)] = 1234.5 + i;
  AppModel::State& modelState = test::AppModelProbe::state(served.model);
  modelState.sample = sample;
  modelState.ext.update(sample.values, {}, nullptr);
  for (auto _ : state) {
    const int stalled = connectTo(port);
    const std::string request = "GET /stream HTTP/1.1\r\n\r\n";
    ::send(stalled, request.data(), request.size(), MSG_NOSIGNAL);
    const double before = residentMegabytes();
    double most = before;
    for (int tick = 0; tick < 150; ++tick) {  // 15 s of ticks
      served.server.broadcast(served.model);
      most = std::max(most, residentMegabytes());
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    state.counters["growth_MB"] = most - before;
    ::close(stalled);
  }
}
BENCHMARK(aStreamThatNeverReads)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vantrel
