// The chat's screens of the own IM record: the profile list with its gender
// picker, the editor of nickname, signature and region, and the nickname and
// avatar set-up after a registration.
#include <gtest/gtest.h>

#include "chat/ChatFixture.h"
#include "chat/account/ORVOChangeNameViewController.h"
#include "chat/account/ORVOPersonInfoCell.h"
#include "chat/account/ORVOPersonViewController.h"
#include "chat/account/ORVOSetDetailViewController.h"
#include "chat/common/ORVOStringUtils.h"
#include "platform/ui/alerts/ActionSheet.h"
#include "platform/ui/alerts/ProgressHUD.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/images/ImagePickerController.h"
#include "platform/ui/text/Text.h"
#include "platform/ui/views/Screen.h"
#include "support/ui/TableDriver.h"

namespace {

namespace drive = ui::testing;
using haldren::ORVOChangeNameViewController;
using haldren::ORVOPersonViewController;
using haldren::ORVOSetDetailViewController;
using services::ImCall;
using services::ImProfileChange;
using services::ImProfileField;

// Fixture that puts every screen under test on one shared navigation stack and counts the profile
// changes the screens send, measured from a baseline that markChanges sets.
class ImProfileScreensTest : public chattest::ChatFixture {
 protected:
  template <class Screen>
  std::shared_ptr<Screen> showOnStack(std::shared_ptr<Screen> screen) {
    // The navigation controller is built with an empty root screen on first use and shown once.
    // Each later screen is pushed above that root, so a test can pop back to it and push the next
    // case on the same stack.
    if (!navigation_) {
      navigation_ =
          std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
      drive::show(navigation_);
    }
    // Pushes without animation and then settles, so the screen is laid out before the caller reads
    // its views.
    navigation_->pushViewController(screen, false);
    drive::settle();
    return screen;
  }
  std::shared_ptr<ORVOChangeNameViewController> openEditor(unsigned type) {
    auto editor = std::make_shared<ORVOChangeNameViewController>();
    // The field type is set before the push, so it is already in place when the push lays the
    // editor out.
    editor->setUpdateType(type);
    return showOnStack(editor);
  }
  // The own record changed through the client, as another screen would.
  void setRecord(const ImProfileChange& change) {
    // No completion is passed. drain runs the client's pending work, so the record holds the
    // change when this returns.
    im().updateMyInfo(change, nullptr);
    drain();
  }
  // The profile changes the screens sent since the fixture's set-up.
  std::vector<ImProfileChange> sentChanges() {
    std::vector<ImProfileChange> out;
    // Keeps only UpdateMyInfo calls that carry a change. This includes the ones setRecord makes,
    // not only the screens' own.
    for (const auto& call : imCalls().calls()) {
      if (call.call == ImCall::UpdateMyInfo && call.change) {
        out.push_back(*call.change);
      }
    }
    return out;
  }
  // setRecord also goes through updateMyInfo, so without the baseline its set-up changes would
  // count as sent by a screen. Example: two setRecord calls and then markChanges give baseline 2.
  // One save afterwards makes sentChanges().size() 3 and changesSent() 1.
  std::size_t changesSent() { return sentChanges().size() - baseline_; }
  void markChanges() { baseline_ = sentChanges().size(); }

  static std::string rowValue(ORVOPersonViewController& screen, long row) {
    auto cell = std::dynamic_pointer_cast<haldren::ORVOPersonInfoCell>(
        drive::showRow(screen.personTabl(), ui::IndexPath::forRow(row, 0)));
    return cell ? cell->personInfoConten()->text() : "?";
  }
  // A touch on the list below its rows.
  static void touchList() {
    // The point lies on the list below its rows. A failing ASSERT here returns only from this
    // helper, not from the calling test.
    ASSERT_TRUE(drive::tapPoint({187, 420})) << drive::lastError();
    // Waits out the picker's show or hide animation, so the picker's state and frame are final
    // when the caller checks them.
    drive::advance(ORVOPersonViewController::kPickerSeconds);
  }
  std::shared_ptr<ui::ViewController> presented() const {
    return navigation_ ? navigation_->presentedViewController() : nullptr;
  }

  // Null until the first showOnStack call.
  std::shared_ptr<ui::NavigationController> navigation_;
  // Count of sent changes that changesSent subtracts. It stays 0 until markChanges is called.
  std::size_t baseline_ = 0;
};

// --- the profile list -----------------------------------------------------------------

TEST_F(ImProfileScreensTest, TheRowsShowTheRecordWithTheUserNameForAMissingNickname) {
  struct Case {
    const char* nickname;
    int gender;
    const char* expectedName;
    const char* expectedGender;
  };
  // An empty nickname falls back to the user name chattest::kMe. Genders 0, 1 and 2 show as 未知, 男
  // and 女.
  const Case cases[] = {
      {"", 0, chattest::kMe, "未知"},
      {"小明", 1, "小明", "男"},
      {"小红", 2, "小红", "女"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expectedName);
    // Each ImProfileChange carries a single field, so the nickname and the gender are set in two
    // steps.
    setRecord(ImProfileChange::nickname(c.nickname));
    setRecord(ImProfileChange::gender(c.gender));
    auto screen = showOnStack(std::make_shared<ORVOPersonViewController>());
    EXPECT_EQ(screen->title(), "个人信息");
    EXPECT_EQ(rowValue(*screen, 0), c.expectedName);
    EXPECT_EQ(rowValue(*screen, 1), c.expectedGender);
    // Region and signature are never set in this test, so rows 2 and 3 stay empty in every case.
    EXPECT_EQ(rowValue(*screen, 2), "");
    EXPECT_EQ(rowValue(*screen, 3), "");
    // Popping lets the next case push a fresh screen that reads the record anew.
    navigation_->popViewController(false);
    drive::settle();
  }
}

TEST_F(ImProfileScreensTest, ALongSignatureMakesItsRowTallerAndTheOthersStay) {
  const std::string signature(120, 'w');
  setRecord(ImProfileChange::signature(signature));
  setRecord(ImProfileChange::region("上海"));
  auto screen = showOnStack(std::make_shared<ORVOPersonViewController>());
  auto& table = *screen->personTabl();
  // The expected height is the signature measured at 180 points wide in the 17-point system font,
  // plus 36 points of padding.
  const double expected =
      haldren::ORVOStringUtils::stringSizeWithWidthString(signature, 180, ui::Font::system(17))
          .height +
      36;
  // Guards that 120 characters really need more than the standard 57-point row. Otherwise the
  // check below could not tell a grown row from a plain one.
  EXPECT_GT(expected, 57);
  EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath(ui::IndexPath::forRow(3, 0)).height(), expected);
  for (long row : {0, 1, 2}) {
    EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath(ui::IndexPath::forRow(row, 0)).height(), 57);
  }
  EXPECT_EQ(rowValue(*screen, 2), "上海");
}

TEST_F(ImProfileScreensTest, TheGenderPickerOpenedAndClosedSendsNothing) {
  for (int gender : {0, 1, 2}) {
    SCOPED_TRACE(gender);
    setRecord(ImProfileChange::gender(gender));
    markChanges();
    auto screen = showOnStack(std::make_shared<ORVOPersonViewController>());
    ASSERT_TRUE(drive::tapRow(screen->personTabl(), ui::IndexPath::forRow(1, 0)));
    drive::advance(ORVOPersonViewController::kPickerSeconds);
    EXPECT_TRUE(screen->isPickerShown());
    // While shown, the picker's bottom edge sits on the view's bottom edge.
    EXPECT_DOUBLE_EQ(screen->genderPicker()->frame().maxY(), screen->view()->bounds().height());
    // It starts at the member's own gender.
    EXPECT_EQ(screen->genderPicker()->selectedRowInComponent(0), gender == 2 ? 1 : 0);
    touchList();
    EXPECT_FALSE(screen->isPickerShown());
    // Once hidden, the picker's top edge sits on the view's bottom edge, just out of sight.
    EXPECT_DOUBLE_EQ(screen->genderPicker()->frame().y(), screen->view()->bounds().height());
    // Closing the picker without a change sends nothing and leaves the record's gender as it was.
    EXPECT_EQ(changesSent(), 0u);
    EXPECT_EQ(im().myInfo()->gender, gender);
    navigation_->popViewController(false);
    drive::settle();
  }
}

TEST_F(ImProfileScreensTest, APickedGenderIsSentOnceWhenItChanges) {
  setRecord(ImProfileChange::gender(1));
  markChanges();
  auto screen = showOnStack(std::make_shared<ORVOPersonViewController>());
  // Picking the gender he has already sends nothing.
  ASSERT_TRUE(drive::tapRow(screen->personTabl(), ui::IndexPath::forRow(1, 0)));
  // Row 0 matches the stored gender 1, so closing the picker finds no change to send.
  ASSERT_TRUE(screen->genderPicker()->spinTo(0, 0));
  touchList();
  EXPECT_EQ(changesSent(), 0u);

  ASSERT_TRUE(drive::tapRow(screen->personTabl(), ui::IndexPath::forRow(1, 0)));
  ASSERT_TRUE(screen->genderPicker()->spinTo(1, 0));
  // The row shows the picked value at once, before the picker closes or anything is sent.
  EXPECT_EQ(rowValue(*screen, 1), "女");
  touchList();
  drain();
  ASSERT_EQ(changesSent(), 1u);
  // Picker row 1 is sent as gender 2.
  EXPECT_EQ(sentChanges().back(), ImProfileChange::gender(2));
  EXPECT_EQ(im().myInfo()->gender, 2);
  // A later touch of the list sends nothing more.
  touchList();
  EXPECT_EQ(changesSent(), 1u);
}

TEST_F(ImProfileScreensTest, ARefusedGenderIsOnlyLoggedAndTheRowShowsTheRecordAgain) {
  setRecord(ImProfileChange::gender(1));
  auto screen = showOnStack(std::make_shared<ORVOPersonViewController>());
  // failNext affects only the next UpdateMyInfo call. The setRecord above has already run, so the
  // failure hits the picker's send.
  imScripts().failNext(ImCall::UpdateMyInfo, services::kImErrorNotLoggedIn);
  ASSERT_TRUE(drive::tapRow(screen->personTabl(), ui::IndexPath::forRow(1, 0)));
  ASSERT_TRUE(screen->genderPicker()->spinTo(1, 0));
  touchList();
  drain();
  // A refusal from the profile list shows neither an alert nor a progress HUD.
  EXPECT_FALSE(drive::isShown("修改失败"));
  EXPECT_FALSE(ui::ProgressHUD::HUDForView(screen->view()));
  // After the refusal the row goes back to the stored gender 1, and genderNumber stays 1 as well.
  EXPECT_EQ(rowValue(*screen, 1), "男");
  EXPECT_EQ(screen->genderNumber(), 1);
}

TEST_F(ImProfileScreensTest, TheOtherRowsOpenTheEditorOfTheirField) {
  // Row 1 is left out because it opens the gender picker rather than an editor.
  const std::pair<long, unsigned> cases[] = {{0, ORVOChangeNameViewController::kNickname},
                                             {2, ORVOChangeNameViewController::kRegion},
                                             {3, ORVOChangeNameViewController::kSignature}};
  auto screen = showOnStack(std::make_shared<ORVOPersonViewController>());
  for (const auto& [row, type] : cases) {
    SCOPED_TRACE(row);
    ASSERT_TRUE(drive::tapRow(screen->personTabl(), ui::IndexPath::forRow(row, 0)));
    drive::settle();
    auto editor =
        std::dynamic_pointer_cast<ORVOChangeNameViewController>(navigation_->topViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->updateType(), type);
    navigation_->popViewController(false);
    drive::settle();
  }
}

// --- the editor -------------------------------------------------------------------------

TEST_F(ImProfileScreensTest, TheEditorIsSetUpForItsField) {
  struct Case {
    unsigned type;
    const char* title;
    const char* placeholder;  // without a current value
    bool hint;
    bool counter;
  };
  // Only the nickname editor shows the hint label. Nickname and signature show the counter and the
  // delete button; region shows neither.
  const Case cases[] = {
      {ORVOChangeNameViewController::kNickname, "修改昵称", "请输入你的姓名", true, true},
      {ORVOChangeNameViewController::kSignature, "修改签名", "请输入你的签名", false, true},
      {ORVOChangeNameViewController::kRegion, "修改地区", "请输入你所在的地区", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto editor = openEditor(c.type);
    EXPECT_EQ(editor->titleLabel()->text(), c.title);
    EXPECT_EQ(editor->nameTextField()->text(), "");
    EXPECT_EQ(editor->nameTextField()->placeholder(), c.placeholder);
    EXPECT_EQ(editor->suggestLabel()->isHidden(), !c.hint);
    EXPECT_EQ(editor->charNumber()->isHidden(), !c.counter);
    EXPECT_EQ(editor->deleteButton()->isHidden(), !c.counter);
    // The text field takes focus as soon as the editor opens.
    EXPECT_EQ(drive::firstResponder(), editor->nameTextField());
    navigation_->popViewController(false);
    drive::settle();
  }
  // The current value shows as the placeholder only.
  setRecord(ImProfileChange::region("杭州"));
  auto editor = openEditor(ORVOChangeNameViewController::kRegion);
  // The stored region shows as the placeholder while the text stays empty. Saving without typing
  // therefore sends an empty value, as the signature case further down shows.
  EXPECT_EQ(editor->nameTextField()->placeholder(), "杭州");
  EXPECT_EQ(editor->nameTextField()->text(), "");
}

TEST_F(ImProfileScreensTest, LongTextsAreCutOnWholeCharacters) {
  struct Case {
    std::string text;
    std::string kept;
  };
  // Twenty-nine copies of a character that takes one UTF-16 unit each, so 29 units.
  const std::string han29 = [] {
    std::string s;
    for (int i = 0; i < 29; ++i) s += "字";
    return s;
  }();
  // Drops the last character's bytes, leaving 28 characters and 28 units.
  const std::string han28 = han29.substr(0, han29.size() - std::string("字").size());
  // An emoji is a surrogate pair, 2 units. After 29 units it would end at unit 31, so it is
  // dropped whole. After 28 units it ends exactly at 30 and is kept. The skin-toned emoji is two
  // pairs, 28 + 4 = 32, so it goes whole rather than being split. The accented letter is two
  // units, 28 + 2 = 30, which leaves no room for "x".
  const Case cases[] = {
      {std::string(31, 'a'), std::string(30, 'a')},
      {std::string(30, 'a'), std::string(30, 'a')},
      {han29 + "😀", han29},                              // the emoji's second half would be 31
      {han28 + "😀", han28 + "😀"},                        // exactly 30 units
      {han28 + "👍🏽", han28},                       // an emoji with its skin tone: 4 units
      {han28 + "e\xCC\x81" + "x", han28 + "e\xCC\x81"},  // a letter with its accent
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string kept = ORVOChangeNameViewController::prefixOfWholeCharacters(c.text, 30);
    EXPECT_EQ(kept, c.kept);
    // In every case the kept prefix is at most 30 UTF-16 units.
    EXPECT_LE(ui::utf16Length(kept), 30u);
  }
}

TEST_F(ImProfileScreensTest, TypingPastTheLimitKeepsWholeCharactersAndSaysSo) {
  std::string han29;
  for (int i = 0; i < 29; ++i) han29 += "字";
  for (unsigned type :
       {ORVOChangeNameViewController::kNickname, ORVOChangeNameViewController::kSignature}) {
    SCOPED_TRACE(type);
    auto editor = openEditor(type);
    ASSERT_TRUE(drive::type(editor->nameTextField(), "abc")) << drive::lastError();
    // The counter shows the units still free: 30 − 3 = 27.
    EXPECT_EQ(editor->charNumber()->text(), "27");
    ASSERT_TRUE(drive::clearText(editor->nameTextField()));
    EXPECT_EQ(editor->charNumber()->text(), "30");

    // The 31st unit is the emoji's second half: the emoji goes whole.
    ASSERT_TRUE(drive::type(editor->nameTextField(), han29 + "😀")) << drive::lastError();
    EXPECT_EQ(editor->nameTextField()->text(), han29);
    // 29 units are kept, so 30 − 29 = 1 is left.
    EXPECT_EQ(editor->charNumber()->text(), "1");
    EXPECT_TRUE(drive::isShown("最多输入 30 个字符"));
    drive::advance(2);

    // A paste of 40 leaves 30.
    editor->nameTextField()->setText("");
    ASSERT_TRUE(drive::type(editor->nameTextField(), std::string(40, 'x')));
    // A single 40-unit input is cut to the first 30, and the counter reaches 0.
    EXPECT_EQ(editor->nameTextField()->text(), std::string(30, 'x'));
    EXPECT_EQ(editor->charNumber()->text(), "0");
    drive::advance(2);
    ASSERT_TRUE(drive::tap(editor->deleteButton())) << drive::lastError();
    // The delete button empties the field, and the counter returns to the full 30.
    EXPECT_EQ(editor->nameTextField()->text(), "");
    EXPECT_EQ(editor->charNumber()->text(), "30");
    drive::advance(2);
    navigation_->popViewController(false);
    drive::settle();
  }
  // The region has no limit.
  auto region = openEditor(ORVOChangeNameViewController::kRegion);
  ASSERT_TRUE(drive::type(region->nameTextField(), std::string(40, 'x')));
  // The region editor applies no cut, so all 40 characters stay.
  EXPECT_EQ(region->nameTextField()->text(), std::string(40, 'x'));
}

TEST_F(ImProfileScreensTest, SavingSendsTheFieldAndLeavesOrStaysWithTheResult) {
  setRecord(ImProfileChange::nickname("旧名"));
  markChanges();
  // An empty or blank nickname goes as it stands; the service's answer decides.
  struct Blank {
    const char* text;
    bool refused;
  };
  // Cases in order: an empty nickname that is refused, three spaces that are taken, and an empty
  // nickname that is taken.
  for (const Blank blank : {Blank{"", true}, Blank{"   ", false}, Blank{"", false}}) {
    SCOPED_TRACE(std::string("'") + blank.text + (blank.refused ? "' refused" : "' taken"));
    auto nickname = openEditor(ORVOChangeNameViewController::kNickname);
    const auto before = changesSent();
    // The failure is armed per case, so only the refused case's save fails.
    if (blank.refused) imScripts().failNext(ImCall::UpdateMyInfo, services::kImErrorNotLoggedIn);
    nickname->nameTextField()->setText(blank.text);
    ASSERT_TRUE(drive::tapBarButton("保存"));
    drain();
    drive::settle();
    // Each save sends exactly one change, blank or not. Unlike the set-up screen, this editor
    // never shows the 请输入昵称 prompt.
    ASSERT_EQ(changesSent(), before + 1);
    EXPECT_EQ(sentChanges().back(), ImProfileChange::nickname(blank.text));
    EXPECT_FALSE(drive::isShown("请输入昵称"));
    EXPECT_TRUE(drive::isShown(blank.refused ? "修改失败" : "修改成功"));
    // The editor stays on top only when the save is refused. An accepted save pops it.
    EXPECT_EQ(navigation_->topViewController() == nickname, blank.refused);
    if (blank.refused) {
      // The refused editor is still on the stack, so the test pops it before the next case pushes
      // a fresh one.
      navigation_->popViewController(false);
    } else {
      // The record holds the text exactly as typed, spaces included, with no trimming.
      EXPECT_EQ(im().myInfo()->nickname, blank.text);
    }
    drive::advance(2);
    drive::settle();
  }

  // Refused: the editor stays.
  auto nickname = openEditor(ORVOChangeNameViewController::kNickname);
  // Only this save is refused. The retry at the next "保存" tap on the same editor goes through.
  imScripts().failNext(ImCall::UpdateMyInfo, services::kImErrorNotLoggedIn);
  nickname->nameTextField()->setText("");
  ASSERT_TRUE(drive::type(nickname->nameTextField(), "小河"));
  ASSERT_TRUE(drive::tapBarButton("保存"));
  drain();
  EXPECT_TRUE(drive::isShown("修改失败"));
  EXPECT_EQ(navigation_->topViewController(), nickname);
  drive::advance(2);

  // Taken: the editor leaves and the record holds it.
  ASSERT_TRUE(drive::tapBarButton("保存"));
  drain();
  drive::settle();
  EXPECT_TRUE(drive::isShown("修改成功"));
  EXPECT_NE(navigation_->topViewController(), nickname);
  EXPECT_EQ(im().myInfo()->nickname, "小河");

  // An empty signature clears it.
  setRecord(ImProfileChange::signature("旧签名"));
  // A new baseline, so the count below covers only the signature save.
  markChanges();
  auto signature = openEditor(ORVOChangeNameViewController::kSignature);
  // The field opens empty, with the old signature only as the placeholder, so this save sends an
  // empty signature.
  ASSERT_TRUE(drive::tapBarButton("保存"));
  drain();
  ASSERT_EQ(changesSent(), 1u);
  EXPECT_EQ(sentChanges().back(), ImProfileChange::signature(""));
  EXPECT_EQ(im().myInfo()->signature, "");
}

TEST_F(ImProfileScreensTest, TheProfileShowsTheEditedValueOnReturn) {
  auto screen = showOnStack(std::make_shared<ORVOPersonViewController>());
  // Row 2 opens the region editor.
  ASSERT_TRUE(drive::tapRow(screen->personTabl(), ui::IndexPath::forRow(2, 0)));
  drive::settle();
  auto editor =
      std::dynamic_pointer_cast<ORVOChangeNameViewController>(navigation_->topViewController());
  ASSERT_TRUE(editor);
  ASSERT_TRUE(drive::type(editor->nameTextField(), "广州"));
  ASSERT_TRUE(drive::tapBarButton("保存"));
  drain();
  drive::settle();
  ASSERT_EQ(navigation_->topViewController(), screen);
  // After the editor pops, the profile's region row shows the saved value.
  EXPECT_EQ(rowValue(*screen, 2), "广州");
}

// --- the set-up after a registration -------------------------------------------------------

TEST_F(ImProfileScreensTest, TheSetUpNicknameIsTrimmedOfBlanksAndItsResultNotLookedAt) {
  auto screen = showOnStack(std::make_shared<ORVOSetDetailViewController>());
  markChanges();
  EXPECT_EQ(screen->titleLabel()->text(), "输入昵称");
  // The set-up screen offers no way back on the navigation bar.
  EXPECT_TRUE(screen->navigationItem()->hidesBackButton());
  // An empty nickname and a nickname of only spaces and a tab are both stopped on the screen with
  // the 请输入昵称 prompt.
  for (const char* blank : {"", "  \t "}) {
    screen->nameTextF()->setText(blank);
    ASSERT_TRUE(drive::tap(screen->doneBtn()));
    drain();
    EXPECT_TRUE(drive::isShown("请输入昵称"));
    drive::advance(2);
  }
  // Neither blank attempt reached the client.
  EXPECT_EQ(changesSent(), 0u);

  // Refused or taken, the screen shows nothing of the answer and stays.
  imScripts().failNext(ImCall::UpdateMyInfo, services::kImErrorNotLoggedIn);
  screen->nameTextF()->setText(" 小明 ");
  ASSERT_TRUE(drive::tap(screen->doneBtn()));
  drain();
  EXPECT_FALSE(ui::ProgressHUD::HUDForView(screen->view()));
  ASSERT_TRUE(drive::tap(screen->doneBtn()));
  drain();
  EXPECT_FALSE(ui::ProgressHUD::HUDForView(screen->view()));
  ASSERT_EQ(changesSent(), 2u);
  // The surrounding blanks are trimmed before sending.
  EXPECT_EQ(sentChanges().back(), ImProfileChange::nickname("小明"));
  EXPECT_EQ(im().myInfo()->nickname, "小明");
  EXPECT_EQ(navigation_->topViewController(), screen) << "nothing leaves the set-up";
}

TEST_F(ImProfileScreensTest, TheAvatarSheetOffersTheCameraForStillsAndThePhotoLibrary) {
  auto screen = showOnStack(std::make_shared<ORVOSetDetailViewController>());
  ASSERT_TRUE(drive::tap(screen->setAvatarBtn()));
  auto sheets = drive::sheets();
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0]->title(), "更换头像");
  EXPECT_EQ(sheets[0]->tag(), ORVOSetDetailViewController::kAvatarSheetTag);
  EXPECT_EQ(sheets[0]->buttonTitles(), (std::vector<std::string>{"拍照", "相册", "取消"}));

  // Without a camera, choosing 拍照 presents nothing.
  ui::Device::current().setHasCamera(false);
  ASSERT_TRUE(drive::tapSheetButton("拍照"));
  drive::settle();
  EXPECT_FALSE(screen->presentedViewController());

  ui::Device::current().setHasCamera(true);
  ASSERT_TRUE(drive::tap(screen->setAvatarBtn()));
  ASSERT_TRUE(drive::tapSheetButton("拍照"));
  drive::settle();
  auto camera =
      std::dynamic_pointer_cast<ui::ImagePickerController>(screen->presentedViewController());
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->sourceType(), ui::ImagePickerSourceType::Camera);
  // The camera is offered for still images only, with its own controls shown.
  EXPECT_EQ(camera->mediaTypes(), std::vector<std::string>{ui::kMediaTypeImage});
  EXPECT_TRUE(camera->showsCameraControls());
  EXPECT_EQ(camera->modalTransitionStyle(), ui::ModalTransitionStyle::CoverVertical);
  ASSERT_TRUE(drive::cancelImagePicker());
  drive::settle();

  // The platform's picture picker on the library, every media type it holds.
  ASSERT_TRUE(drive::tap(screen->setAvatarBtn()));
  ASSERT_TRUE(drive::tapSheetButton("相册"));
  drive::settle();
  auto library =
      std::dynamic_pointer_cast<ui::ImagePickerController>(screen->presentedViewController());
  ASSERT_TRUE(library);
  EXPECT_EQ(library->sourceType(), ui::ImagePickerSourceType::PhotoLibrary);
  // The library picker offers both images and movies. Only the picking step below restricts the
  // avatar to images.
  EXPECT_EQ(library->mediaTypes(),
            (std::vector<std::string>{ui::kMediaTypeImage, ui::kMediaTypeMovie}));
  EXPECT_EQ(library->modalTransitionStyle(), ui::ModalTransitionStyle::CoverVertical);
}

TEST_F(ImProfileScreensTest, TheAvatarGoesUpWholeAsJpegAndShowsOnceTaken) {
  auto screen = showOnStack(std::make_shared<ORVOSetDetailViewController>());
  markChanges();
  ui::Device::current().setHasCamera(true);
  // cameraClick is called directly with a camera present, skipping the sheet.
  screen->cameraClick();
  drive::settle();
  auto camera =
      std::dynamic_pointer_cast<ui::ImagePickerController>(screen->presentedViewController());
  ASSERT_TRUE(camera);
  // A film is no avatar.
  screen->imagePickerDidFinishPicking(
      *camera, {ui::kMediaTypeMovie, ui::Image::filled({9, 9}, 1, 1, 1), nullptr});
  drain();
  drive::settle();
  EXPECT_EQ(changesSent(), 0u);
  EXPECT_FALSE(screen->presentedViewController());

  // The picked picture itself (not an edited one), whatever its size.
  struct Case {
    double width, height;
  };
  // A wide, a tall and a small picture. Each is sent at its own pixel size without scaling.
  const Case cases[] = {{2000, 1000}, {900, 1800}, {300, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    screen->cameraClick();
    drive::settle();
    auto picker =
        std::dynamic_pointer_cast<ui::ImagePickerController>(screen->presentedViewController());
    ASSERT_TRUE(picker);
    // The result carries both the original picture and a 5×5 edited one. The sent size below
    // matches the original, so the edited one is ignored.
    screen->imagePickerDidFinishPicking(
        *picker, {ui::kMediaTypeImage, ui::Image::filled({c.width, c.height}, 200, 30, 30),
                  ui::Image::filled({5, 5}, 1, 1, 1)});
    // The uploading notice shows before drain, while the request is still pending.
    EXPECT_TRUE(drive::isShown("正在上传！"));
    drain();
    drive::settle();
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_TRUE(drive::isShown("上传成功"));
    const auto change = sentChanges().back();
    ASSERT_EQ(change.field, ImProfileField::Avatar);
    // The first three bytes must match the JPEG signature.
    EXPECT_EQ(change.data.compare(0, 3, "\xff\xd8\xff"), 0) << "JPEG";
    auto sent = ui::Image::fromData(change.data);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->pixelWidth(), static_cast<int>(c.width));
    EXPECT_EQ(sent->pixelHeight(), static_cast<int>(c.height));
    // Once accepted, the button's background is the uploaded picture at its full width.
    EXPECT_EQ(
        screen->setAvatarBtn()->backgroundImageForState(ui::ControlState::Normal)->pixelWidth(),
        static_cast<int>(c.width));
    drive::advance(2);
  }
  // One change for each of the three pictures. The movie sent nothing.
  EXPECT_EQ(changesSent(), 3u);

  // Refused: said, and the button keeps the last avatar.
  imScripts().failNext(ImCall::UpdateMyInfo, services::kImErrorNotLoggedIn);
  screen->cameraClick();
  drive::settle();
  auto picker =
      std::dynamic_pointer_cast<ui::ImagePickerController>(screen->presentedViewController());
  ASSERT_TRUE(picker);
  screen->imagePickerDidFinishPicking(
      *picker, {ui::kMediaTypeImage, ui::Image::filled({100, 100}, 1, 1, 1), nullptr});
  drain();
  drive::settle();
  EXPECT_TRUE(drive::isShown("上传失败!"));
  EXPECT_EQ(screen->setAvatarBtn()->backgroundImageForState(ui::ControlState::Normal)->pixelWidth(),
            300);
}

}  // namespace
