/*
 * Tests the audio services against a virtual main loop: the shared session's record permission,
 * the voice recorder, the player, and the device's proximity sensor. Time moves only through
 * advance, and queued answers run on drain, so each test steps the clock to exact seconds. The
 * shared session is reset before and after each test and the current device after it, since tests
 * change both. grant() answers the permission yes and drains, and a recorder needs that before
 * start succeeds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/Audio.h"
#include "platform/ui/views/Screen.h"

namespace {

using services::AudioPlayer;
using services::AudioSession;
using services::VoiceRecorder;

class AudioTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    home = sys::AppHome::setTemporary();
    // Clears any permission answer from an earlier test, so each test starts unasked.
    AudioSession::shared().reset();
  }
  void TearDown() override {
    AudioSession::shared().reset();
    // The proximity test changes the device's sensor and monitoring state, so it is reset here.
    ui::Device::current().reset();
    ServicesTest::TearDown();
  }
  void grant() {
    AudioSession::shared().answerRecordPermission(true);
    sys::RunLoop::main().drain();
  }
  std::filesystem::path home;
};

TEST_F(AudioTest, RecordPermissionIsAnsweredOnTheLoopOnceTheMemberAnswers) {
  std::vector<bool> answers;
  AudioSession::shared().requestRecordPermission([&](bool granted) { answers.push_back(granted); });
  sys::RunLoop::main().drain();
  EXPECT_TRUE(answers.empty()) << "not asked yet: the answer waits for the member";
  // Until answerRecordPermission is called, the request is counted as pending and its callback
  // does not run.
  EXPECT_EQ(AudioSession::shared().pendingPermissionRequests(), 1u);
  AudioSession::shared().answerRecordPermission(false);
  EXPECT_TRUE(answers.empty()) << "never inside the call";
  sys::RunLoop::main().drain();
  EXPECT_EQ(answers, std::vector<bool>{false});
  // With false remembered, a new request is answered on the next drain with no answer call.
  AudioSession::shared().requestRecordPermission([&](bool granted) { answers.push_back(granted); });
  sys::RunLoop::main().drain();
  EXPECT_EQ(answers, (std::vector<bool>{false, false})) << "a remembered answer comes at once";
}

TEST_F(AudioTest, AVoiceRecordedForVirtualSecondsReportsItsDurationAndLeavesAFile) {
  grant();
  VoiceRecorder recorder;
  std::vector<double> peaks;
  recorder.setPeakPowerCallback([&](double level) { peaks.push_back(level); });
  auto path = home / "Documents" / "HDQ1-MySound.ilbc";
  ASSERT_TRUE(recorder.start(path));
  // A second start while recording is refused, and the first recording goes on.
  EXPECT_FALSE(recorder.start(path)) << "one recording at a time";
  // 3.4 virtual seconds. The result's duration is the text "3.4", and the file holds WAV data of
  // 3.4 seconds despite its .ilbc name.
  sys::RunLoop::main().advance(3.4);
  std::optional<VoiceRecorder::Result> result;
  recorder.stop([&](const VoiceRecorder::Result& r) { result = r; });
  sys::RunLoop::main().drain();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->duration, "3.4");
  EXPECT_EQ(result->path, path);
  std::string data;
  ASSERT_TRUE(sys::readFile(path, data));
  auto seconds = services::wavDuration(data);
  ASSERT_TRUE(seconds.has_value());
  EXPECT_NEAR(*seconds, 3.4, 1e-9);
  // At least 30 peak readings are expected over the 3.4 seconds.
  EXPECT_GE(peaks.size(), 30u);

  auto player = AudioPlayer::fromFile(path);
  ASSERT_TRUE(player);
  EXPECT_NEAR(player->duration(), 3.4, 1e-9);
}

TEST_F(AudioTest, ACancelledRecordingLeavesNoFileAndTheLimitStopsByItself) {
  grant();
  VoiceRecorder recorder;
  auto cancelled = home / "Documents" / "cancelled.ilbc";
  ASSERT_TRUE(recorder.start(cancelled));
  sys::RunLoop::main().advance(2);
  // Cancelling after 2 seconds deletes the file rather than keeping it.
  recorder.cancel();
  EXPECT_FALSE(std::filesystem::exists(cancelled));

  std::optional<VoiceRecorder::Result> limit;
  recorder.setMaxTimeCallback([&](const VoiceRecorder::Result& r) { limit = r; });
  auto full = home / "Documents" / "full.ilbc";
  ASSERT_TRUE(recorder.start(full));
  // The limit is 60 seconds: nothing at 59.9, stopped by 60.1. The duration is reported as "60.0",
  // and the file is kept.
  sys::RunLoop::main().advance(59.9);
  EXPECT_FALSE(limit.has_value());
  sys::RunLoop::main().advance(0.2);
  ASSERT_TRUE(limit.has_value());
  EXPECT_EQ(limit->duration, "60.0");
  EXPECT_FALSE(recorder.isRecording());
  EXPECT_TRUE(std::filesystem::exists(full));
}

TEST_F(AudioTest, RecordingNeedsTheMicrophone) {
  VoiceRecorder recorder;
  // With no answer given, start fails, and it still fails after a refusal.
  EXPECT_FALSE(recorder.start(home / "x.ilbc"));
  AudioSession::shared().answerRecordPermission(false);
  EXPECT_FALSE(recorder.start(home / "x.ilbc"));
}

TEST_F(AudioTest, ThePlayerFinishesAfterTheVoicesDurationAndPauseHoldsIt) {
  auto player = AudioPlayer::fromData(services::silentWav(2));
  ASSERT_TRUE(player);
  int finished = 0;
  // Adds 1 for a good finish and 100 for a failed one, so one count tells both apart.
  player->setFinished([&](bool ok) { finished += ok ? 1 : 100; });
  player->play();
  EXPECT_TRUE(player->isPlaying());
  sys::RunLoop::main().advance(1.5);
  player->pause();
  EXPECT_NEAR(player->currentTime(), 1.5, 1e-9);
  // Paused at 1.5 of 2 seconds, 5 more seconds pass without a finish.
  sys::RunLoop::main().advance(5);
  EXPECT_EQ(finished, 0);
  player->play();
  // Resumed: 1.5 + 0.4 = 1.9 is still short of 2, while 1.9 + 0.2 = 2.1 passes the end, so it
  // finishes once.
  sys::RunLoop::main().advance(0.4);
  EXPECT_EQ(finished, 0);
  sys::RunLoop::main().advance(0.2);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(player->isPlaying());
  player->play();
  // A stop right after play gives no finish callback, even when the 3 seconds run past the end.
  player->stop();
  sys::RunLoop::main().advance(3);
  EXPECT_EQ(finished, 1) << "a stopped player reports no end";
  EXPECT_FALSE(AudioPlayer::fromData("not a voice"));
}

TEST_F(AudioTest, ProximityMonitoringStaysOffWithoutASensorAndReportsNearAndFar) {
  auto& device = ui::Device::current();
  int told = 0;
  // The local's address only identifies this observer, so it can be removed at the end.
  const int listener = 0;
  sys::NotificationCenter::standard().addObserver(&listener,
                                                  ui::kDeviceProximityStateDidChangeNotification,
                                                  [&](const sys::Notification&) { ++told; });
  device.setHasProximitySensor(false);
  device.setProximityMonitoringEnabled(true);
  // Without a sensor, enabling monitoring is ignored.
  EXPECT_FALSE(device.isProximityMonitoringEnabled());
  // Unmonitored, an ear at the phone is neither seen nor told.
  device.setProximityState(ui::ProximityState::Near);
  EXPECT_EQ(device.proximityState(), ui::ProximityState::Far);
  EXPECT_EQ(told, 0);

  device.setHasProximitySensor(true);
  device.setProximityMonitoringEnabled(true);
  EXPECT_TRUE(device.isProximityMonitoringEnabled());
  device.setProximityState(ui::ProximityState::Near);
  EXPECT_EQ(device.proximityState(), ui::ProximityState::Near);
  EXPECT_EQ(told, 1);
  // Setting the same state again sends no second notification.
  device.setProximityState(ui::ProximityState::Near);
  EXPECT_EQ(told, 1) << "no change, no notice";
  // Monitoring off reads as far; losing the sensor turns monitoring off.
  device.setProximityMonitoringEnabled(false);
  EXPECT_EQ(device.proximityState(), ui::ProximityState::Far);
  device.setProximityMonitoringEnabled(true);
  device.setHasProximitySensor(false);
  EXPECT_FALSE(device.isProximityMonitoringEnabled());
  sys::NotificationCenter::standard().removeObserver(&listener);
}

}  // namespace
