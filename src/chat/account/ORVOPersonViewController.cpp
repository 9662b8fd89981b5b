/*
 * Shows the own IM record as a four-row list and lets the member change the gender in place. The
 * row values live in infoArr_, which loadUserInfoData rebuilds from the IM client's record on load
 * and on each appearance. titleArr_, imgArr_, infoArr_ and kRowEditors are all indexed by the same
 * row number, so they must keep one order. Tapping a row pushes the field editor, except the
 * gender row, which slides up a picker sharing this screen. The choice made there lives in
 * genderNumber_ and reaches the service only when a touch on the list closes the picker.
 */
#include "chat/account/ORVOPersonViewController.h"

#include "chat/account/ORVOChangeNameViewController.h"
#include "chat/account/ORVOPersonInfoCell.h"
#include "chat/common/ORVOStringUtils.h"
#include "platform/foundation/Log.h"
#include "platform/services/im/Im.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Animation.h"
#include "platform/ui/views/Screen.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

namespace {

// The editor each row opens (the gender row opens the picker).
constexpr ORVOChangeNameViewController::UpdateType kRowEditors[] = {
    ORVOChangeNameViewController::kNickname, ORVOChangeNameViewController::kNickname,
    ORVOChangeNameViewController::kRegion, ORVOChangeNameViewController::kSignature};
// The kNickname entry at row 1 of kRowEditors is never read, because didSelectRowAtIndexPath
// handles this row before it looks up an editor.
constexpr long kGenderRow = 1;
// This is the only row whose height follows its text.
constexpr long kSignatureRow = 3;

}  // namespace

ORVOPersonViewController::ORVOPersonViewController()
    : titleArr_{"昵称", "性别", "地区", "个性签名"},
      imgArr_{"wo_20", "gender", "location_21", "signature"},
      pickerDataArr_{"男", "女"} {}

std::string ORVOPersonViewController::genderText(int gender) {
  if (gender == 0) return "未知";
  return gender == 1 ? "男" : "女";
}

void ORVOPersonViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(ui::Color::whiteColor());
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
  setTitle(kTitle);
  // The data is read before the table exists, so the table's first load already has values.
  loadUserInfoData();

  const ui::Rect screen = ui::Screen::main().bounds();
  personTabl_ = std::make_shared<ORVOChatTable>(ui::Rect(0, 0, screen.width(), screen.height()),
                                                ui::TableViewStyle::Plain);
  personTabl_->setBackgroundColor(ui::Color::whiteColor());
  // Four rows fit on the screen, so the list does not scroll. Touches on it reach
  // tableViewTouchesBegan through the touch delegate and close the picker.
  personTabl_->setScrollEnabled(false);
  personTabl_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  personTabl_->setDataSource(this);
  personTabl_->setDelegate(this);
  personTabl_->setTouchDelegate(this);
  personTabl_->registerClass<ORVOPersonInfoCell>(ORVOPersonInfoCell::kIdentifier);
  view()->addSubview(personTabl_);

  // The picker starts with its top at the view's bottom edge and stays out of sight until
  // showSelectGenderView slides it up.
  genderPicker_ = std::make_shared<ui::PickerView>(
      ui::Rect(0, view()->bounds().height(), screen.width(), kPickerHeight));
  genderPicker_->setTag(kPickerTag);
  genderPicker_->setBackgroundColor(ui::Color::whiteColor());
  genderPicker_->setDataSource(this);
  genderPicker_->setDelegate(this);
  view()->addSubview(genderPicker_);
}

void ORVOPersonViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // The record is read again on each appearance, so a value changed in the editor shows when the
  // member comes back.
  loadUserInfoData();
  if (personTabl_) personTabl_->reloadData();
  if (auto navigation = navigationController()) {
    navigation->setNavigationBarHidden(false);
    if (const auto& gesture = navigation->interactivePopGestureRecognizer()) {
      gesture->setEnabled(true);
    }
  }
}

void ORVOPersonViewController::backClick() {
  if (auto navigation = navigationController()) navigation->popViewController(true);
}

void ORVOPersonViewController::loadUserInfoData() {
  // With no record the rows are filled from a default ChatUser rather than left unset.
  record_ = services::Im::client().myInfo().value_or(services::ChatUser{});
  infoArr_ = {record_.displayName(), genderText(record_.gender), record_.region, record_.signature};
  // Until the member picks another, the gender to send is the record's.
  if (!selectFlagGender_) genderNumber_ = record_.gender;
}

// --- the list ---------------------------------------------------------------------------

long ORVOPersonViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(titleArr_.size());
}

std::shared_ptr<ui::TableViewCell> ORVOPersonViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<ORVOPersonInfoCell>(
      table.dequeueReusableCell(ORVOPersonInfoCell::kIdentifier, path));
  const auto row = static_cast<std::size_t>(path.row);
  // A dequeued cell of another type comes back null from the cast and is returned as it is; a row
  // past the titles gets no texts.
  if (cell && row < titleArr_.size()) {
    cell->infoTitleLabel()->setText(titleArr_[row]);
    // A row with no value yet shows empty text.
    cell->personInfoConten()->setText(row < infoArr_.size() ? infoArr_[row] : std::string());
    cell->titleImgView()->setImage(ui::Image::named(imgArr_[row]));
  }
  return cell;
}

std::optional<double> ORVOPersonViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                        const ui::IndexPath& path) {
  // Every row but the signature keeps the fixed 57 points.
  if (path.row != kSignatureRow) return ORVOPersonInfoCell::kHeight;
  const std::string& signature =
      infoArr_.size() > kSignatureRow ? infoArr_[kSignatureRow] : std::string();
  // The signature's wrapped height at the value label's 180-point width and 17-point font, plus 36
  // points of margin; a text measuring 20 points high gives a 56-point row.
  return ORVOStringUtils::stringSizeWithWidthString(signature, ORVOPersonInfoCell::kValueWidth,
                                                    ui::Font::system(17))
             .height +
         36;
}

void ORVOPersonViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                       const ui::IndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  if (path.row == kGenderRow) {
    // The flag marks a pick in progress. Only the next touch on the list clears it, and that touch
    // decides whether to send.
    selectFlagGender_ = true;
    showSelectGenderView(true);
    return;
  }
  // Rows outside kRowEditors open nothing.
  if (path.row < 0 || path.row >= static_cast<long>(std::size(kRowEditors))) return;
  auto editor = std::make_shared<ORVOChangeNameViewController>();
  editor->setUpdateType(kRowEditors[path.row]);
  if (auto navigation = navigationController()) navigation->pushViewController(editor, true);
}

// --- gender -----------------------------------------------------------------------------

void ORVOPersonViewController::showSelectGenderView(bool show) {
  // Gender 2 starts at picker row 1 ("女"); 1, 0 and any other value start at row 0 ("男").
  if (show) {
    // The picker starts at the member's own gender, not at its first row.
    genderPicker_->selectRow(genderNumber_ == 2 ? 1 : 0, 0, false);
  }
  // The shown state is recorded at once, before the animation ends.
  pickerShown_ = show;
  // The picker is brought to the front so the full-screen table does not cover it while it slides.
  view()->bringSubviewToFront(genderPicker_);
  const double height = view()->bounds().height();
  auto picker = genderPicker_;
  // Only y changes. Shown puts the picker's bottom at the view's bottom (y = height - 100); hidden
  // puts its top there.
  ui::animate(kPickerSeconds, [picker, show, height] {
    ui::Rect frame = picker->frame();
    frame.origin.y = show ? height - frame.height() : height;
    picker->setFrame(frame);
  });
}

long ORVOPersonViewController::numberOfRowsInComponent(ui::PickerView&, long) {
  return static_cast<long>(pickerDataArr_.size());
}

std::optional<std::string> ORVOPersonViewController::titleForRow(ui::PickerView&, long row, long) {
  if (row < 0 || row >= static_cast<long>(pickerDataArr_.size())) return std::nullopt;
  return pickerDataArr_[static_cast<std::size_t>(row)];
}

void ORVOPersonViewController::didSelectRow(ui::PickerView&, long row, long) {
  // Picker row 0 means 1 ("男") and row 1 means 2 ("女"). Only the displayed row changes here;
  // nothing is sent yet.
  genderNumber_ = row == 0 ? 1 : 2;
  infoArr_[kGenderRow] = genderText(genderNumber_);
  personTabl_->reloadData();
}

void ORVOPersonViewController::tableViewTouchesBegan(ORVOChatTable&,
                                                     const std::vector<ui::Touch>&) {
  // Every touch on the list lowers the picker, also when the picker was not raised.
  if (selectFlagGender_) {
    selectFlagGender_ = false;
    // Only a change goes to the service: opening and closing the picker
    // leaves the record as it is.
    if (genderNumber_ != record_.gender && (genderNumber_ == 1 || genderNumber_ == 2)) {
      sendGender(genderNumber_);
    }
  }
  showSelectGenderView(false);
}

void ORVOPersonViewController::sendGender(int gender) {
  // The screen is held weakly, so a pending request does not keep it alive; a screen gone by the
  // time of the answer skips the refresh.
  std::weak_ptr<ORVOPersonViewController> weak =
      std::static_pointer_cast<ORVOPersonViewController>(shared_from_this());
  services::Im::client().updateMyInfo(
      services::ImProfileChange::gender(gender),
      [weak](const std::optional<services::ChatUser>&,
             const std::optional<services::ImError>& error) {
        sys::Log::write(error ? "Action updateMyInfoWithPareter fail"
                              : "Action updateMyInfoWithPareter success");
        auto self = weak.lock();
        if (!self) return;
        // Nothing is said; the row shows what the record holds, also after a
        // refusal, rather than a gender the service did not take.
        if (!self->selectFlagGender_) self->loadUserInfoData();
        self->personTabl_->reloadData();
      });
}

}  // namespace haldren
