/*
 * Encodes screen frames to an H.264 MP4 on a worker thread, so the caller does not wait for the
 * encoder. append copies a frame into a free slot and queues it; the worker scales it to YUV,
 * encodes it, writes the packets through the file's own descriptor and returns the slot. Slots,
 * counts and the fault pass between the threads under one lock. finish lets the queue run empty,
 * after which the worker closes the file and reports the outcome. append and finish share fields
 * outside the lock, so they must be called from one thread.
 */
#include "model/ListenVideo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "platform/Error.h"
#include "platform/FileHandle.h"
#include "platform/ThreadName.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

constexpr int ioBufferBytes = 64 * 1024;
// Length of a frame in time base units, used where the encoder leaves a packet without a duration.
constexpr std::int64_t ticksPerFrame = ListenVideo::timeScale / ListenVideo::framesPerSecond;

std::string avText(int code) {
  std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
  av_strerror(code, text.data(), text.size());
  return text.data();
}

/// The library's chatter (the encoder's statistics at every close) stays off the terminal.
void quietLibraries() {
  // The log level belongs to the whole process, so setting it once is enough however many videos
  // are made.
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

/// Throws `what` with the library's reason when `code` is an error.
void check(int code, const std::string& what) {
  if (code < 0) throw Error(what + ": " + avText(code));
}

}  // namespace

// Rounds to whole pixels, halves a picture wider than 1920 and makes both sides even. 2560 x 1440
// becomes 1280 x 720, and 1280 x 801 becomes 1280 x 800. A side that is not finite counts as 0 and
// is raised to 64.
ListenVideo::Size ListenVideo::videoSize(double width, double height) {
  auto pixels = [](double points) {
    const double rounded = std::round(points);  // halves away from zero
    // Clamped before the cast, because converting a double outside the integer's range is
    // undefined.
    return std::max<std::int64_t>(std::isfinite(rounded) ? static_cast<std::int64_t>(std::clamp(rounded, -1e9, 1e9)) : 0,
                                  64);
  };
  std::int64_t w = pixels(width);
  std::int64_t h = pixels(height);
  // Both sides are halved once, which keeps the proportions; the width alone decides.
  if (w > 1920) {
    w >>= 1;
    h >>= 1;
  }
  // Clearing the lowest bit makes each side even, as YUV 4:2:0 stores one colour sample for every
  // two pixels in each direction.
  return {static_cast<int>(w & ~std::int64_t{1}), static_cast<int>(h & ~std::int64_t{1})};
}

/// The encoder, the file and the frames waiting for them. The worker thread alone touches the
/// library's objects once the file is open; the waiting places, the counts and the fault are
/// shared under `lock`.
struct ListenVideo::Worker {
  // A slot has one user at a time: append while it is in neither list, the worker once it has left
  // `waiting`. That is why its contents can be touched without the lock.
  struct Slot {
    std::vector<std::uint8_t> bytes;
    int width = 0;
    int height = 0;
    std::int64_t ticks = 0;
  };

  Worker(const fs::path& url, Size size);
  ~Worker();

  /// The worker thread's body: encodes what waits until finishing, then ends the file.
  void run();
  /// Encodes one frame; the reason when that failed.
  std::optional<std::string> encode(const Slot& slot);
  /// Writes every packet the encoder has ready.
  std::optional<std::string> writePackets();
  /// Drains the encoder, writes the end of the file and closes it.
  Done close();

  static int writeBytes(void* opaque,
#if LIBAVFORMAT_VERSION_MAJOR >= 61
                        const
#endif
                        std::uint8_t* bytes,
                        int count);

  const fs::path url;
  const Size size;
  FileHandle file;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* picture = nullptr;
  AVPacket* packet = nullptr;
  bool headerWritten = false;
  std::thread thread;

  mutable std::mutex lock;  // guards every field below
  std::condition_variable wake;
  // A fixed array, so the pointers held in `free` and `waiting` stay valid.
  std::array<Slot, waitingFrames> frameSlots;
  std::vector<Slot*> free;
  std::deque<Slot*> waiting;
  bool finishing = false;
  std::function<void(Done)> completion;
  std::optional<std::string> fault;
  std::int64_t frames = 0;
  // Time of the last frame encoded without a fault; -1 until there is one.
  std::int64_t lastTicks = -1;
};

ListenVideo::Worker::Worker(const fs::path& url, Size size) : url(url), size(size) {
  quietLibraries();
  for (Slot& slot : frameSlots) free.push_back(&slot);

  // O_EXCL makes creation fail when the name exists, so an earlier video is not overwritten.
  file = FileHandle(::open(url.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!file) {
    if (errno == EEXIST) throw Error("a file named " + url.filename().string() + " exists already");
    throw Error("the video could not be created: " + std::system_category().message(errno));
  }
  try {
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (h264 == nullptr) throw Error("the H.264 encoder (libx264) is missing");
    check(avformat_alloc_output_context2(&format, nullptr, "mp4", nullptr), "the MP4 writer could not be made");

    codec = avcodec_alloc_context3(h264);
    if (codec == nullptr) throw Error("the H.264 encoder could not be made");
    codec->width = size.width;
    codec->height = size.height;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // One time unit is 1/timeScale second, the same unit as the ticks append computes, so they
    // serve directly as frame timestamps.
    codec->time_base = {1, timeScale};
    codec->framerate = {framesPerSecond, 1};
    codec->bit_rate = bitRate;
    codec->gop_size = keyFrameInterval;
    codec->max_b_frames = 0;
    // MP4 keeps the encoder's parameter sets in its header instead of in the stream. The flag has
    // to be set before the encoder is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Low delay: every frame handed in comes out at once (no look-ahead, no B-frames), so the file
    // keeps up with the screen and a cut-off file loses only its last fragment.
    AVDictionary* encoderOptions = nullptr;
    av_dict_set(&encoderOptions, "preset", "veryfast", 0);
    av_dict_set(&encoderOptions, "tune", "zerolatency", 0);
    const int opened = avcodec_open2(codec, h264, &encoderOptions);
    // Freed before the result is checked, since check throws and would skip it.
    av_dict_free(&encoderOptions);
    check(opened, "the H.264 encoder could not be opened");

    stream = avformat_new_stream(format, nullptr);
    if (stream == nullptr) throw Error("the MP4 writer could not add the video");
    // Copied after opening, because opening the encoder is what fills in the header data the MP4
    // needs.
    check(avcodec_parameters_from_context(stream->codecpar, codec), "the MP4 writer could not take the video");
    // Only a request: writing the header may choose another time base, which is why writePackets
    // rescales.
    stream->time_base = codec->time_base;

    // The file is written through our own descriptor, which was created exclusively above.
    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferBytes));
    // The Worker's own address goes to the callback, so the object must stay where it is. No seek
    // function is given; output in fragments does not need to go back and patch the header.
    io = buffer ? avio_alloc_context(buffer, ioBufferBytes, 1, this, nullptr, &Worker::writeBytes, nullptr) : nullptr;
    if (io == nullptr) {
      av_free(buffer);
      throw Error("the video could not be created: out of memory");
    }
    format->pb = io;
    // Flushing after each packet hands data to the descriptor promptly instead of leaving it in
    // the 64 KiB buffer.
    format->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_FLUSH_PACKETS;

    // Fragments of 1 s behind an empty movie header: what is on disk plays without the file's end.
    AVDictionary* muxerOptions = nullptr;
    av_dict_set(&muxerOptions, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    av_dict_set(&muxerOptions, "frag_duration", "1000000", 0);
    const int header = avformat_write_header(format, &muxerOptions);
    av_dict_free(&muxerOptions);
    check(header, "the video could not be started");
    headerWritten = true;

    picture = av_frame_alloc();
    packet = av_packet_alloc();
    if (picture == nullptr || packet == nullptr) throw Error("the video could not be started: out of memory");
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = size.width;
    picture->height = size.height;
    check(av_frame_get_buffer(picture, 0), "the video could not be started");
  } catch (...) {
    // The file was made here and holds nothing worth keeping.
    std::error_code ignored;
    // The removal's own error is dropped so that the caller gets the exception that caused it.
    fs::remove(url, ignored);
    throw;
  }
}

ListenVideo::Worker::~Worker() {
  sws_freeContext(scaler);
  av_frame_free(&picture);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  if (format) {
    // The I/O context was made here and not by the format, so it is detached first and freed
    // separately below.
    format->pb = nullptr;
    avformat_free_context(format);
  }
  // Freed through the context rather than through the original pointer, because the library may
  // have replaced the buffer.
  if (io) av_freep(&io->buffer);
  avio_context_free(&io);
}

int ListenVideo::Worker::writeBytes(void* opaque,
#if LIBAVFORMAT_VERSION_MAJOR >= 61
                                    const
#endif
                                    std::uint8_t* bytes,
                                    int count) {
  const int descriptor = static_cast<Worker*>(opaque)->file.get();
  int written = 0;
  while (written < count) {
    // write may take less than asked: if 40'000 of 65'536 bytes go out, the next round offers the
    // remaining 25'536. An interrupted call is simply repeated.
    const ssize_t done = ::write(descriptor, bytes + written, static_cast<std::size_t>(count - written));
    if (done < 0) {
      if (errno == EINTR) continue;
      return AVERROR(errno);
    }
    written += static_cast<int>(done);
  }
  return written;
}

void ListenVideo::Worker::run() {
  nameCurrentThread("listen video");
  for (;;) {
    Slot* slot = nullptr;
    bool faulted = false;
    {
      std::unique_lock guard(lock);
      wake.wait(guard, [&] { return !waiting.empty() || finishing; });
      // An empty queue after the wait means finishing was set. Testing the queue and not the flag
      // lets frames queued before finish still be encoded.
      if (waiting.empty()) break;
      slot = waiting.front();
      waiting.pop_front();
      faulted = fault.has_value();
    }
    // After a fault, frames are taken and dropped unencoded, so the queue still empties and the
    // slots come back.
    const std::optional<std::string> failed = faulted ? std::nullopt : encode(*slot);
    std::lock_guard guard(lock);
    if (failed) {
      fault = failed;
    } else if (!faulted) {
      ++frames;
      lastTicks = slot->ticks;
    }
    free.push_back(slot);
  }
  Done done = close();
  std::function<void(Done)> report;
  {
    std::lock_guard guard(lock);
    // Taken out under the lock but called after it is released, so the completion may use
    // framesWritten or destroy the ListenVideo without a deadlock.
    report = std::move(completion);
  }
  if (report) report(std::move(done));
}

std::optional<std::string> ListenVideo::Worker::encode(const Slot& slot) {
  // Reuses the scaler while the frame size stays the same and builds a new one when it changes;
  // the video's own size stays fixed.
  scaler = sws_getCachedContext(scaler, slot.width, slot.height, AV_PIX_FMT_BGRA, size.width, size.height,
                                AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (scaler == nullptr) return "the video could not scale a frame";
  // The encoder may still hold a reference to the previous picture's buffer; this gives the
  // picture a buffer of its own before it is overwritten.
  if (const int code = av_frame_make_writable(picture); code < 0) return "the encoder refused a frame: " + avText(code);
  // The pixels are premultiplied, so leaving the alpha out draws them over opaque black.
  const std::uint8_t* source[] = {slot.bytes.data()};
  const int sourceStride[] = {slot.width * 4};
  sws_scale(scaler, source, sourceStride, 0, slot.height, picture->data, picture->linesize);
  picture->pts = slot.ticks;
  if (const int code = avcodec_send_frame(codec, picture); code < 0) return "the encoder refused a frame: " + avText(code);
  return writePackets();
}

std::optional<std::string> ListenVideo::Worker::writePackets() {
  for (;;) {
    const int received = avcodec_receive_packet(codec, packet);
    // Neither is a failure: EAGAIN means the encoder wants another frame first, EOF that it has
    // been drained.
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return std::nullopt;
    if (received < 0) return "the encoder refused a frame: " + avText(received);
    if (packet->duration == 0) packet->duration = ticksPerFrame;
    packet->stream_index = stream->index;
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    // The call takes over the packet's data and leaves the packet blank, so the same one can be
    // filled again in the next round.
    if (const int code = av_interleaved_write_frame(format, packet); code < 0) {
      return "the video could not be written: " + avText(code);
    }
  }
}

// Runs on the worker thread after its loop. The first failure is the one reported, and the later
// steps run even after one, so the file is still ended and closed.
ListenVideo::Done ListenVideo::Worker::close() {
  std::optional<std::string> failed;
  {
    std::lock_guard guard(lock);
    failed = fault;
  }
  if (!failed) {
    // A null frame tells the encoder that no more will come, and writePackets then collects what
    // it still holds.
    avcodec_send_frame(codec, nullptr);
    failed = writePackets();
  }
  if (const int code = av_write_trailer(format); code < 0 && !failed) {
    failed = "the video could not be finished: " + avText(code);
  }
  avio_flush(io);
  if (io->error < 0 && !failed) failed = "the video could not be finished: " + avText(io->error);
  // Waits until the data has reached the disk before the video is reported as done.
  if (::fsync(file.get()) != 0 && !failed) {
    failed = "the video could not be finished: " + std::generic_category().message(errno);
  }
  struct stat status {};
  // Measured after the trailer and the flush, so it is the final size; 0 when it cannot be read.
  const std::int64_t bytes = ::fstat(file.get(), &status) == 0 ? static_cast<std::int64_t>(status.st_size) : 0;
  file.close();

  std::lock_guard guard(lock);
  if (!failed && frames == 0) failed = "no frame was drawn";
  fault = failed;
  // The seconds run from the first frame to the timestamp of the last, without the time that last
  // frame stays on screen.
  return {url, frames, lastTicks >= 0 ? static_cast<double>(lastTicks) / timeScale : 0, bytes, failed};
}

ListenVideo::ListenVideo(fs::path url, double width, double height)
    : url_(std::move(url)), size_(videoSize(width, height)), worker_(std::make_shared<Worker>(url_, size_)) {
  // The thread holds its own reference to the Worker, which keeps it alive when the destructor
  // detaches instead of joining.
  worker_->thread = std::thread([worker = worker_] { worker->run(); });
}

ListenVideo::~ListenVideo() {
  // Has no effect if finish was called before, so a completion given earlier is kept.
  finish(nullptr);
  if (worker_->thread.get_id() == std::this_thread::get_id()) {
    worker_->thread.detach();  // the last owner let go inside the completion: the thread ends by itself
  } else {
    worker_->thread.join();
  }
}

// Unusable input is ignored without an error, as is every frame after finish.
void ListenVideo::append(const std::uint8_t* bgra, int width, int height, int stride, double time) {
  if (finishing_ || bgra == nullptr || width <= 0 || height <= 0 || stride < width * 4 || !std::isfinite(time)) return;
  if (!start_) start_ = time;
  // Time counts from the first frame: with that one at 10.0, a frame at 10.5 gets half of
  // timeScale.
  const std::int64_t ticks = std::llround((time - *start_) * timeScale);
  // Timestamps must rise from frame to frame, so one that rounds to the same tick or an earlier
  // one is left out.
  if (ticks <= lastTicks_) return;

  Worker::Slot* slot = nullptr;
  {
    std::lock_guard guard(worker_->lock);
    // With every slot in use the frame is dropped instead of waiting; lastTicks_ stays as it was,
    // and the next frame keeps its true time.
    if (worker_->fault || worker_->free.empty()) return;
    slot = worker_->free.back();
    worker_->free.pop_back();
  }
  // Copied outside the lock: the worker is meanwhile free to encode the other frame.
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  slot->bytes.resize(rowBytes * static_cast<std::size_t>(height));
  // Copied row by row to leave out padding: at width 1000 and stride 4096, 4000 bytes of each row
  // are kept. encode relies on this with its stride of width * 4.
  for (int row = 0; row < height; ++row) {
    std::memcpy(slot->bytes.data() + rowBytes * static_cast<std::size_t>(row),
                bgra + static_cast<std::size_t>(stride) * static_cast<std::size_t>(row), rowBytes);
  }
  slot->width = width;
  slot->height = height;
  slot->ticks = ticks;
  lastTicks_ = ticks;
  {
    std::lock_guard guard(worker_->lock);
    worker_->waiting.push_back(slot);
  }
  worker_->wake.notify_one();
}

std::int64_t ListenVideo::framesWritten() const {
  std::lock_guard guard(worker_->lock);
  return worker_->frames;
}

// Only the first call counts; the completion of a later one is discarded. It returns without
// waiting, and the completion runs on the worker thread.
void ListenVideo::finish(std::function<void(Done)> completion) {
  if (finishing_) return;
  finishing_ = true;
  {
    std::lock_guard guard(worker_->lock);
    // Set under the same lock as the completion, so a worker that sees the flag also finds the
    // function to call.
    worker_->finishing = true;
    worker_->completion = std::move(completion);
  }
  worker_->wake.notify_one();
}

}  // namespace vantrel
