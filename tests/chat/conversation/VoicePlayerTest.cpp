// The one voice player: one voice at a time, the stop event to the row that
// plays, and the earpiece while the phone is held to the ear.
#include <gtest/gtest.h>

#include "chat/conversation/ORVOAudioPlayerHelper.h"
#include "platform/services/Audio.h"
#include "platform/ui/views/Screen.h"
#include "support/CleanRun.h"
#include "support/ui/Driver.h"

namespace {

using haldren::ORVOAudioPlayerHelper;
using services::AudioCategory;
using services::AudioSession;

struct PlayingRow : haldren::ORVOAudioPlayerHelperDelegate {
  int begins = 0, stops = 0, endsAtEnd = 0;
  void didAudioPlayerBeginPlay(services::AudioPlayer*) override { ++begins; }
  void didAudioPlayerStopPlay(services::AudioPlayer*) override {
    ++stops;
    if (ORVOAudioPlayerHelper::shareInstance().stoppedAtEnd()) ++endsAtEnd;
    // A row lets go of the player at its first stop, as the message cell does.
    ORVOAudioPlayerHelper::shareInstance().setDelegate(nullptr);
  }
};

class VoicePlayerTest : public ui::testing::ToolkitTest {
 protected:
  void SetUp() override {
    ui::testing::ToolkitTest::SetUp();
    support::startCleanRun();
  }
  ORVOAudioPlayerHelper& player = ORVOAudioPlayerHelper::shareInstance();
};

TEST_F(VoicePlayerTest, AVoicePlaysToItsEndAndTellsTheRowOnce) {
  auto row = std::make_shared<PlayingRow>();
  player.setDelegate(row);
  ASSERT_TRUE(player.managerAudioWithData(services::silentWav(2), true));
  EXPECT_TRUE(player.isPlaying());
  EXPECT_EQ(AudioSession::shared().category(), AudioCategory::Playback);
  EXPECT_EQ(row->begins, 1);
  ui::testing::advance(2.1);
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(row->stops, 1);
  EXPECT_EQ(row->endsAtEnd, 1);
  EXPECT_EQ(player.playingFileName(), "");
}

TEST_F(VoicePlayerTest, AStopIsNotAnEnd) {
  auto row = std::make_shared<PlayingRow>();
  player.setDelegate(row);
  player.playAudioWithData(services::silentWav(5));
  player.stopAudio();
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(row->stops, 1);
  EXPECT_EQ(row->endsAtEnd, 0);
}

TEST_F(VoicePlayerTest, DataThatCannotPlayStopsTheRowAtOnce) {
  auto row = std::make_shared<PlayingRow>();
  player.setDelegate(row);
  EXPECT_FALSE(player.playAudioWithData("not a voice"));
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(row->begins, 0);
  EXPECT_EQ(row->stops, 1);
  EXPECT_EQ(row->endsAtEnd, 0);
  EXPECT_FALSE(player.playAudioWithData(""));
}

TEST_F(VoicePlayerTest, DelegateChangesAndAGoneRow) {
  auto row = std::make_shared<PlayingRow>();
  player.setDelegate(row);
  player.setDelegate(row);  // the same: nothing happens
  player.playAudioWithData(services::silentWav(3));
  EXPECT_TRUE(player.isPlaying());
  row.reset();  // the row went away while its voice played
  EXPECT_EQ(player.delegate(), nullptr);
  ui::testing::advance(3.1);  // the end tells nobody
  EXPECT_FALSE(player.isPlaying());

  auto other = std::make_shared<PlayingRow>();
  player.setDelegate(other);
  player.playAudioWithData(services::silentWav(3));
  player.setDelegate(nullptr);  // stops the sound; the old row is not told
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(other->stops, 0);
}

TEST_F(VoicePlayerTest, TheEarpieceFollowsTheProximitySensor) {
  auto& device = ui::Device::current();
  player.playAudioWithData(services::silentWav(4));
  EXPECT_TRUE(device.isProximityMonitoringEnabled());
  device.setProximityState(ui::ProximityState::Near);
  EXPECT_EQ(AudioSession::shared().category(), AudioCategory::PlayAndRecord);
  device.setProximityState(ui::ProximityState::Far);
  EXPECT_EQ(AudioSession::shared().category(), AudioCategory::Playback);
  EXPECT_TRUE(device.isProximityMonitoringEnabled()) << "still playing";
  device.setProximityState(ui::ProximityState::Near);
  ui::testing::advance(4.1);
  EXPECT_FALSE(device.isProximityMonitoringEnabled()) << "the sensor is watched while playing";

  // Without a sensor the sound stays on the loudspeaker.
  device.setHasProximitySensor(false);
  player.playAudioWithData(services::silentWav(4));
  device.setProximityState(ui::ProximityState::Near);
  EXPECT_EQ(AudioSession::shared().category(), AudioCategory::Playback);
}

}  // namespace
