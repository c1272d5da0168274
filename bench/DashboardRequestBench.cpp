// Every request a phone sends to the dashboard is parsed on the dashboard's one queue.
#include <benchmark/benchmark.h>

#include <string>

#include "dashboard/DashboardRequest.h"

namespace {

/// A paired phone's request to start recording, as a mobile browser sends it: about 600 bytes.
const std::string phoneRequest =
    "POST /api/record?token=0123456789abcdef0123456789abcdef&state=on HTTP/1.1\r\n"
    "Host: 192.168.1.23:8733\r\n"
    "Connection: keep-alive\r\n"
    "Content-Length: 0\r\n"
    "User-Agent: Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
    "Gecko) Version/17.4 Mobile/15E148 Safari/604.1\r\n"
    "Accept: */*\r\n"
    "Origin: http://192.168.1.23:8733\r\n"
    "Referer: http://192.168.1.23:8733/?token=0123456789abcdef0123456789abcdef\r\n"
    "Accept-Language: en-GB,en;q=0.9\r\n"
    "Accept-Encoding: gzip, deflate\r\n"
    "Cookie: vantrel_dash=0123456789abcdef0123456789abcdef; theme=dark; units=imperial\r\n"
    "\r\n";

void parseAPhoneRequest(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::DashboardRequest::parse(phoneRequest));
  state.counters["request_bytes"] = static_cast<double>(phoneRequest.size());
}
BENCHMARK(parseAPhoneRequest);

}  // namespace
