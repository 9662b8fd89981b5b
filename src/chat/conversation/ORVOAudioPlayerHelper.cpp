/*
 * Plays one voice at a time for the conversation rows and reports begin, pause and stop to the
 * current delegate. Each new voice goes through start, which stops the previous player, routes the
 * new player's finish event to the shared instance and turns on proximity watching. The finish
 * event and stopAudio turn the sensor off and send the stop event. sensorStateChange moves the
 * audio session between the earpiece and the loudspeaker while the sensor is watched, and
 * playingFileName_ lets a paused file resume on the same player.
 */
#include "chat/conversation/ORVOAudioPlayerHelper.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ResetList.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

namespace {

using services::AudioCategory;
using services::AudioSession;

// Registered at the services stage, so a reset stops any voice and returns the player to its first
// state.
const sys::ResetRegistration resetPlayer("chat voice player", sys::ResetStage::services,
                                         [] { ORVOAudioPlayerHelper::shareInstance().reset(); });

}  // namespace

ORVOAudioPlayerHelper& ORVOAudioPlayerHelper::shareInstance() {
  // A function-local static, built on the first call; the constructor's sensor set-up runs then.
  static ORVOAudioPlayerHelper helper;
  return helper;
}

ORVOAudioPlayerHelper::ORVOAudioPlayerHelper() {
  // Registers for sensor changes when the device has a sensor, then turns monitoring off, so the
  // sensor stays idle until start turns it on for a voice.
  changeProximityMonitorEnableState(true);
  ui::Device::current().setProximityMonitoringEnabled(false);
}

ORVOAudioPlayerHelper::~ORVOAudioPlayerHelper() {
  sys::NotificationCenter::standard().removeObserver(this);
}

void ORVOAudioPlayerHelper::reset() {
  if (player_) player_->stop();
  player_.reset();
  playingFileName_.clear();
  delegate_ = nullptr;
  playingIndexPath_.reset();
  stoppedAtEnd_ = false;
  ui::Device::current().setProximityMonitoringEnabled(false);
}

void ORVOAudioPlayerHelper::changeProximityMonitorEnableState(bool enable) {
  auto& device = ui::Device::current();
  // Monitoring is switched on to find out whether a sensor exists: on a device without one it
  // reads back as off and nothing else happens. With enable true, monitoring stays on.
  device.setProximityMonitoringEnabled(true);
  if (!device.isProximityMonitoringEnabled()) return;  // no sensor
  auto& center = sys::NotificationCenter::standard();
  if (enable) {
    center.addObserver(this, ui::kDeviceProximityStateDidChangeNotification,
                       [this](const sys::Notification&) { sensorStateChange(); });
  } else {
    center.removeObserver(this, ui::kDeviceProximityStateDidChangeNotification);
    device.setProximityMonitoringEnabled(false);
  }
}

void ORVOAudioPlayerHelper::sensorStateChange() {
  auto& device = ui::Device::current();
  if (device.proximityState() == ui::ProximityState::Near) {
    AudioSession::shared().setCategory(AudioCategory::PlayAndRecord);  // the earpiece
    return;
  }
  AudioSession::shared().setCategory(AudioCategory::Playback);  // the loudspeaker
  // Away from the ear with nothing playing, the sensor goes off; while a voice plays it stays on,
  // so the next time the device is held to the ear is seen.
  if (!isPlaying()) device.setProximityMonitoringEnabled(false);
}

bool ORVOAudioPlayerHelper::managerAudioWithData(const std::string& data, bool play) {
  // A pause returns false, the same as a play that failed.
  if (play) return playAudioWithData(data);
  pausePlayingAudio();
  return false;
}

bool ORVOAudioPlayerHelper::managerAudioWithFileName(const std::string& path, bool play) {
  if (play) return playAudioWithFileName(path);
  pausePlayingAudio();
  return false;
}

bool ORVOAudioPlayerHelper::start(std::shared_ptr<services::AudioPlayer> player) {
  // The old player stops before it is replaced, so the old voice does not go on under the new one.
  if (player_) player_->stop();
  player_ = std::move(player);
  if (!player_) {
    // Data the player cannot decode: nothing plays, and the row must stop
    // its animation instead of waiting for an end that never comes.
    stoppedAtEnd_ = false;
    ui::Device::current().setProximityMonitoringEnabled(false);
    tellStop();
    return false;
  }
  services::AudioPlayer* raw = player_.get();
  // The callback carries only this player's raw pointer, so audioPlayerDidFinishPlaying can tell a
  // late finish from an earlier player; it reaches the helper through shareInstance and does not
  // capture this.
  player_->setFinished([raw](bool ok) {
    ORVOAudioPlayerHelper::shareInstance().audioPlayerDidFinishPlaying(raw, ok);
  });
  player_->play();
  changeProximityMonitorEnableState(true);
  if (auto d = delegate()) d->didAudioPlayerBeginPlay(player_.get());
  return true;
}

bool ORVOAudioPlayerHelper::playAudioWithData(const std::string& data) {
  if (data.empty()) return false;
  AudioSession::shared().setCategory(AudioCategory::Playback);
  return start(services::AudioPlayer::fromData(data));
}

bool ORVOAudioPlayerHelper::playAudioWithFileName(const std::string& path) {
  if (path.empty()) return false;
  AudioSession::shared().setCategory(AudioCategory::Playback);
  // The same file, with a player still held, resumes where it was paused instead of loading again;
  // after a failed load player_ is empty, so the same path loads anew.
  if (path == playingFileName_ && player_) {
    player_->play();
    changeProximityMonitorEnableState(true);
    if (auto d = delegate()) d->didAudioPlayerBeginPlay(player_.get());
    return true;
  }
  playingFileName_ = path;
  return start(services::AudioPlayer::fromFile(path));
}

void ORVOAudioPlayerHelper::pausePlayingAudio() {
  if (!player_) return;
  player_->pause();
  if (auto d = delegate()) d->didAudioPlayerPausePlay(player_.get());
}

void ORVOAudioPlayerHelper::tellStop() {
  if (auto d = delegate()) d->didAudioPlayerStopPlay(player_.get());
}

void ORVOAudioPlayerHelper::stopAudio() {
  // Forgets the file and the row, so a later play of the same file loads it from the start.
  playingFileName_.clear();
  playingIndexPath_.reset();
  if (player_ && player_->isPlaying()) player_->stop();
  ui::Device::current().setProximityMonitoringEnabled(false);
  tellStop();
}

bool ORVOAudioPlayerHelper::isPlaying() const {
  return player_ && player_->isPlaying();
}

void ORVOAudioPlayerHelper::setDelegate(ui::Weak<ORVOAudioPlayerHelperDelegate> delegate) {
  // A null delegate is stored before stopAudio runs, so its stop event reaches no one.
  if (delegate.get() != delegate_.get()) delegate_ = delegate;
  if (!delegate) stopAudio();
}

bool ORVOAudioPlayerHelper::hasDelegate(const ORVOAudioPlayerHelperDelegate* delegate) const {
  return delegate && delegate_.get() == delegate;
}

void ORVOAudioPlayerHelper::audioPlayerDidFinishPlaying(services::AudioPlayer* player, bool) {
  if (player != player_.get()) return;  // an earlier player's late event
  // stoppedAtEnd reads true during the stop events sent from here and false again afterwards.
  stoppedAtEnd_ = true;
  stopAudio();
  if (delegate()) tellStop();
  stoppedAtEnd_ = false;
}

}  // namespace haldren
