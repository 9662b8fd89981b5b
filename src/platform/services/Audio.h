#pragma once
// Audio of the device: the session's category and the record permission, a
// player of voice data, and the voice recorder. The stand-in plays and
// records no sound: a player "plays" for the voice's duration on the loop's
// clock and then reports the end; the recorder writes a real small WAV file
// (8 kHz, 8-bit mono silence) whose length follows the time it was held on
// the clock. Everything runs on the main loop.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Lifetime.h"
#include "platform/foundation/RunLoop.h"

namespace services {

enum class AudioCategory { Ambient, Playback, PlayAndRecord };
enum class RecordPermission { Undetermined, Granted, Denied };

class AudioSession {
 public:
  static AudioSession& shared();

  AudioCategory category() const { return category_; }
  // True when set (the stand-in refuses nothing).
  bool setCategory(AudioCategory category);
  bool isActive() const { return active_; }
  void setActive(bool active) { active_ = active; }

  // Asks for the microphone. The answer comes on the main loop, never inside
  // the call: at once when the member has answered before; otherwise when
  // the member answers (answerRecordPermission: tests and the front end).
  void requestRecordPermission(std::function<void(bool granted)> answer);
  RecordPermission recordPermission() const { return permission_; }
  void answerRecordPermission(bool granted);
  std::size_t pendingPermissionRequests() const { return waiting_.size(); }

  void reset();

 private:
  AudioCategory category_ = AudioCategory::Ambient;
  bool active_ = false;
  RecordPermission permission_ = RecordPermission::Undetermined;
  std::vector<std::function<void(bool)>> waiting_;
};

// Seconds of sound in WAV data; absent when the data is not a WAV file.
std::optional<double> wavDuration(const std::string& data);
// A WAV file of `seconds` of silence (8 kHz, 8-bit mono).
std::string silentWav(double seconds);

class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
 public:
  // A player of WAV data; null when the data cannot be played.
  static std::shared_ptr<AudioPlayer> fromData(const std::string& data);
  static std::shared_ptr<AudioPlayer> fromFile(const std::filesystem::path& path);
  ~AudioPlayer();

  double duration() const { return duration_; }
  // Seconds played so far.
  double currentTime() const;
  bool isPlaying() const { return playing_; }
  // Starts or resumes; the finished callback runs when the rest has played.
  bool play();
  void pause();
  // Stops and rewinds; no finished callback.
  void stop();
  // Called on the main loop when playing reaches the end (true: played well).
  void setFinished(std::function<void(bool successfully)> finished) {
    finished_ = std::move(finished);
  }

 private:
  explicit AudioPlayer(double duration) : duration_(duration) {}

  double duration_;
  double played_ = 0;     // seconds played before the current run
  double startedAt_ = 0;  // loop time of the current run
  bool playing_ = false;
  sys::TimerHandle end_;
  std::function<void(bool)> finished_;
};

// Records voice into a file. At most `maxSeconds`: when reached, the
// recording stops by itself and the limit callback runs. The peak-power
// callback runs every `meterInterval` seconds while recording, with a level
// from 0 (silence) to 1.
class VoiceRecorder {
 public:
  struct Result {
    std::filesystem::path path;
    std::string duration;  // "%.1f" seconds
    double seconds = 0;
    // False when the file could not be written (a full disk): it holds no
    // recording then.
    bool saved = true;
  };

  VoiceRecorder();
  ~VoiceRecorder();
  VoiceRecorder(const VoiceRecorder&) = delete;
  VoiceRecorder& operator=(const VoiceRecorder&) = delete;

  void setMaxSeconds(double seconds) { maxSeconds_ = seconds; }
  double maxSeconds() const { return maxSeconds_; }
  void setMeterInterval(double seconds) { meterInterval_ = seconds; }
  void setPeakPowerCallback(std::function<void(double level)> callback) {
    peak_ = std::move(callback);
  }
  void setMaxTimeCallback(std::function<void(const Result&)> callback) {
    maxReached_ = std::move(callback);
  }

  // Starts recording into `path` (created or replaced). False when the
  // record permission is not granted or a recording runs.
  bool start(const std::filesystem::path& path);
  bool isRecording() const { return recording_; }
  double currentTime() const;
  // Stops and writes the file; the completion runs on the main loop with the
  // file and its duration. Nothing when not recording.
  void stop(std::function<void(const Result&)> completion);
  // Stops and deletes the file.
  void cancel();

  // The level the stand-in's microphone reports (tests).
  static void setInputLevel(double level);

 private:
  Result finish();

  double maxSeconds_ = 60;
  double meterInterval_ = 0.1;
  bool recording_ = false;
  double startedAt_ = 0;
  std::filesystem::path path_;
  std::function<void(double)> peak_;
  std::function<void(const Result&)> maxReached_;
  sys::TimerHandle limit_;
  sys::TimerHandle meter_;
  sys::Lifetime alive_;  // no shared pointer holds a recorder
};

}  // namespace services
