#pragma once
// The one voice player of the process: at most one voice plays at a time.
// The row that plays it is the delegate (held weakly: a row that goes away
// is simply no longer told) and animates its icon until the stop event.
// While a voice plays the proximity sensor is watched: held to the ear the
// sound goes to the earpiece, taken away back to the loudspeaker.
#include <memory>
#include <optional>
#include <string>

#include "platform/services/Audio.h"
#include "platform/ui/lists/IndexPath.h"
#include "platform/ui/views/Object.h"

namespace haldren {

class ORVOAudioPlayerHelperDelegate {
 public:
  virtual ~ORVOAudioPlayerHelperDelegate() = default;
  virtual void didAudioPlayerBeginPlay(services::AudioPlayer*) {}
  virtual void didAudioPlayerStopPlay(services::AudioPlayer*) {}
  virtual void didAudioPlayerPausePlay(services::AudioPlayer*) {}
};

class ORVOAudioPlayerHelper {
 public:
  static ORVOAudioPlayerHelper& shareInstance();
  ~ORVOAudioPlayerHelper();

  // YES plays the data, NO pauses. Returns whether a voice plays (false for
  // data that cannot be played: the delegate then gets the stop event).
  bool managerAudioWithData(const std::string& data, bool play);
  bool managerAudioWithFileName(const std::string& path, bool play);
  bool playAudioWithData(const std::string& data);
  bool playAudioWithFileName(const std::string& path);
  void pausePlayingAudio();
  void stopAudio();
  bool isPlaying() const;

  ORVOAudioPlayerHelperDelegate* delegate() const { return delegate_.get(); }
  // Stores a new delegate; nil stops the sound (the old delegate is not told).
  void setDelegate(ui::Weak<ORVOAudioPlayerHelperDelegate> delegate);
  bool hasDelegate(const ORVOAudioPlayerHelperDelegate* delegate) const;

  const std::shared_ptr<services::AudioPlayer>& player() const { return player_; }
  const std::string& playingFileName() const { return playingFileName_; }
  const std::optional<ui::IndexPath>& playingIndexPathInFeedList() const {
    return playingIndexPath_;
  }
  // Whether the last stop event came because the voice played to its end
  // (and not from a stop, a new voice or data that could not be played).
  bool stoppedAtEnd() const { return stoppedAtEnd_; }

  // The sensor: YES watches it (when the device has one), NO stops.
  void changeProximityMonitorEnableState(bool enable);
  void sensorStateChange();

  // The player's end event.
  void audioPlayerDidFinishPlaying(services::AudioPlayer* player, bool successfully);

  // Back to a new player's state (tests).
  void reset();

 private:
  ORVOAudioPlayerHelper();
  bool start(std::shared_ptr<services::AudioPlayer> player);
  void tellStop();
  std::shared_ptr<services::AudioPlayer> player_;
  std::string playingFileName_;
  ui::Weak<ORVOAudioPlayerHelperDelegate> delegate_;
  std::optional<ui::IndexPath> playingIndexPath_;
  bool stoppedAtEnd_ = false;
};

}  // namespace haldren
