/*
 * Simulates the device's audio on the main run loop's clock. AudioSession is a singleton that is
 * never freed; it holds the category, the active flag and the record permission, and queues
 * permission answers until answerRecordPermission decides. The reset registration restores the
 * session and the input level. AudioPlayer takes its duration from WAV bytes via wavDuration and
 * uses one loop timer for the end of play. VoiceRecorder writes silentWav files whose length
 * follows the elapsed time, with limit and meter timers guarded by its Lifetime.
 */
#include "platform/services/Audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Lifetime.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ResetList.h"

namespace services {

namespace {

// The byte rate equals the sample rate because each sample is one byte.
constexpr std::uint32_t kSampleRate = 8000;  // bytes per second: 8-bit mono
constexpr double kDefaultInputLevel = 0.5;
double inputLevel = kDefaultInputLevel;

// Reads a little-endian 32-bit value; four bytes must exist at `at`. For example, bytes 10 00 00
// 00 give 16.
std::uint32_t read32(const std::string& data, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[at + i]);
  return value;
}

const sys::ResetRegistration audioReset("audio session", sys::ResetStage::services, [] {
  AudioSession::shared().reset();
  inputLevel = kDefaultInputLevel;
});

}  // namespace

AudioSession& AudioSession::shared() {
  // Allocated once and never freed, so it is not destroyed at exit.
  static AudioSession* session = new AudioSession();
  return *session;
}

bool AudioSession::setCategory(AudioCategory category) {
  category_ = category;
  return true;
}

// A null answer is ignored. While the permission is undecided the answer is queued; once decided
// it is posted, so it never runs inside this call.
void AudioSession::requestRecordPermission(std::function<void(bool granted)> answer) {
  if (!answer) return;
  if (permission_ == RecordPermission::Undetermined) {
    waiting_.push_back(std::move(answer));
    return;
  }
  bool granted = permission_ == RecordPermission::Granted;
  sys::RunLoop::main().post([answer = std::move(answer), granted] { answer(granted); });
}

void AudioSession::answerRecordPermission(bool granted) {
  permission_ = granted ? RecordPermission::Granted : RecordPermission::Denied;
  // Moved out and cleared, because a moved-from vector's contents are unspecified.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& answer : waiting) {
    sys::RunLoop::main().post([answer = std::move(answer), granted] { answer(granted); });
  }
}

// Queued permission answers are dropped without running.
void AudioSession::reset() {
  *this = AudioSession();
}

// Walks the RIFF chunks from offset 12 and reads the byte rate 8 bytes into the "fmt " chunk's
// body. The data size is clamped to the bytes present, so a truncated file yields a shorter
// duration. Odd-sized chunks skip one pad byte. For example, silentWav(1) gives 8000 data bytes at
// 8000 per second, which is 1.0 s.
std::optional<double> wavDuration(const std::string& data) {
  if (data.size() < 12 || data.compare(0, 4, "RIFF") != 0 || data.compare(8, 4, "WAVE") != 0) {
    return std::nullopt;
  }
  std::uint32_t byteRate = 0;
  std::size_t at = 12;
  while (at + 8 <= data.size()) {
    std::string id = data.substr(at, 4);
    std::uint32_t size = read32(data, at + 4);
    if (id == "fmt " && at + 16 <= data.size() && size >= 12) byteRate = read32(data, at + 16);
    if (id == "data") {
      if (byteRate == 0) return std::nullopt;
      std::uint64_t available = std::min<std::uint64_t>(size, data.size() - at - 8);
      return static_cast<double>(available) / byteRate;
    }
    at += 8 + size + (size & 1);
  }
  return std::nullopt;
}

// 1.25 s gives 10000 samples, and negative input gives 0. 36 counts "WAVE", the 24-byte fmt chunk
// and the 8-byte data header. 0x80 is the midpoint, meaning silence, in unsigned 8-bit PCM.
std::string silentWav(double seconds) {
  const auto samples =
      static_cast<std::uint32_t>(std::llround(std::max(seconds, 0.0) * kSampleRate));
  std::string wav;
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto put16 = [&](std::uint16_t v) {
    wav.push_back(static_cast<char>(v & 0xff));
    wav.push_back(static_cast<char>(v >> 8));
  };
  wav += "RIFF";
  put32(36 + samples);
  wav += "WAVEfmt ";
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(kSampleRate);
  // Byte rate, then block align 1 and 8 bits per sample.
  put32(kSampleRate);
  put16(1);
  put16(8);
  wav += "data";
  put32(samples);
  wav.append(samples, static_cast<char>(0x80));
  return wav;
}

std::shared_ptr<AudioPlayer> AudioPlayer::fromData(const std::string& data) {
  auto duration = wavDuration(data);
  if (!duration) return nullptr;
  return std::shared_ptr<AudioPlayer>(new AudioPlayer(*duration));
}

std::shared_ptr<AudioPlayer> AudioPlayer::fromFile(const std::filesystem::path& path) {
  std::string data;
  if (!sys::readFile(path, data)) return nullptr;
  return fromData(data);
}

AudioPlayer::~AudioPlayer() {
  end_.cancel();
}

// Adds the time since the run began to played_, capped at the duration.
double AudioPlayer::currentTime() const {
  if (!playing_) return played_;
  return std::min(duration_, played_ + sys::RunLoop::main().now() - startedAt_);
}

// A finished or fully played position rewinds to 0. The end timer fires after the part still to
// play.
bool AudioPlayer::play() {
  if (playing_) return true;
  if (played_ >= duration_) played_ = 0;
  playing_ = true;
  startedAt_ = sys::RunLoop::main().now();
  // The finished callback may let go of the player.
  auto ended = sys::whileAlive(this, sys::keepAlive, [this] {
    playing_ = false;
    played_ = 0;
    if (finished_) finished_(true);
  });
  end_ = sys::RunLoop::main().after(duration_ - played_, std::move(ended));
  return true;
}

void AudioPlayer::pause() {
  if (!playing_) return;
  // The elapsed time is saved before playing_ is cleared, because currentTime reads playing_.
  played_ = currentTime();
  playing_ = false;
  end_.cancel();
}

void AudioPlayer::stop() {
  playing_ = false;
  played_ = 0;
  end_.cancel();
}

void VoiceRecorder::setInputLevel(double level) {
  inputLevel = std::clamp(level, 0.0, 1.0);
}

VoiceRecorder::VoiceRecorder() = default;

VoiceRecorder::~VoiceRecorder() {
  limit_.cancel();
  meter_.cancel();
}

// Refuses if a recording is running, the path is empty or permission is not granted. An empty WAV
// is written first; if that write fails, nothing starts.
bool VoiceRecorder::start(const std::filesystem::path& path) {
  if (recording_ || path.empty()) return false;
  if (AudioSession::shared().recordPermission() != RecordPermission::Granted) return false;
  path_ = path;
  // The file exists from the start, as a recording's does.
  if (!sys::writeFileAtomically(path_, silentWav(0))) return false;
  recording_ = true;
  startedAt_ = sys::RunLoop::main().now();
  // When the limit is reached, the result goes straight to maxReached_ instead of being posted as
  // stop does.
  auto limitReached = sys::whileAlive(alive_, sys::checkOnly, [this] {
    if (!recording_) return;
    Result result = finish();
    if (maxReached_) maxReached_(result);
  });
  limit_ = sys::RunLoop::main().after(maxSeconds_, std::move(limitReached));
  if (meterInterval_ > 0) {
    auto metered = sys::whileAlive(alive_, sys::checkOnly, [this] {
      if (recording_ && peak_) peak_(inputLevel);
    });
    meter_ = sys::RunLoop::main().every(meterInterval_, std::move(metered));
  }
  return true;
}

double VoiceRecorder::currentTime() const {
  if (!recording_) return 0;
  return std::min(maxSeconds_, sys::RunLoop::main().now() - startedAt_);
}

// seconds is read before recording_ is cleared, because currentTime returns 0 when not recording.
// For example, 2.34 s gives "2.3".
VoiceRecorder::Result VoiceRecorder::finish() {
  Result result;
  result.seconds = currentTime();
  recording_ = false;
  limit_.cancel();
  meter_.cancel();
  result.path = path_;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", result.seconds);
  result.duration = text;
  result.saved = sys::writeFileAtomically(path_, silentWav(result.seconds));
  if (!result.saved) sys::Log::write("the recording could not be written to " + path_.string());
  return result;
}

void VoiceRecorder::stop(std::function<void(const Result&)> completion) {
  if (!recording_) return;
  Result result = finish();
  if (completion) sys::RunLoop::main().post([completion, result] { completion(result); });
}

void VoiceRecorder::cancel() {
  if (!recording_) return;
  recording_ = false;
  limit_.cancel();
  meter_.cancel();
  std::error_code error;
  // The error_code overload keeps a missing file from throwing.
  std::filesystem::remove(path_, error);
}

}  // namespace services
