// The verbs for the system's panels over the app: the action sheet and the
// image picker.
#include "client/ArgumentRule.h"
#include "client/Verb.h"
#include "platform/ui/alerts/ActionSheet.h"
#include "platform/ui/images/ImagePickerController.h"

namespace haldren {

namespace {

std::shared_ptr<ui::ImagePickerController> openPicker(VerbCall& call) {
  std::shared_ptr<ui::ImagePickerController> picker;
  if (auto window = call.window())
    for (auto& shown : window->presentedChain())
      if (auto p = std::dynamic_pointer_cast<ui::ImagePickerController>(shown)) picker = p;
  if (!picker) call.miss("no image picker is open");
  return picker;
}

// Pictures are picked by their number in the picker's list, as a finger
// would tap the row.
void pick(VerbCall& call) {
  auto picker = openPicker(call);
  if (!picker) return;
  const auto number = wholeInteger(call.arg(0));
  if (!number || !picker->pick(static_cast<int>(*number))) {
    call.miss("pick needs a picture number from 1 to " + std::to_string(picker->items().size()));
    return;
  }
  call.acted();
}

void cancel(VerbCall& call) {
  auto picker = openPicker(call);
  if (!picker) return;
  picker->cancel();
  call.acted();
}

// An open action sheet prints as one line and is answered by a button title.
void sheet(VerbCall& call) {
  const auto sheets = ui::ActionSheet::visibleSheets();
  if (sheets.empty()) {
    call.miss("no action sheet is open");
    return;
  }
  if (!sheets.back()->tapButton(call.arg(0))) {
    call.miss("the action sheet has no button \"" + call.arg(0) + "\"");
    return;
  }
  call.acted();
}

}  // namespace

std::vector<Verb> panelVerbs() {
  return {
      {.name = "sheet",
       .least = 1,
       .most = 1,
       .usage = "sheet BUTTON",
       .help = {{"sheet BUTTON", "answer the open action sheet with BUTTON"}},
       .run = sheet,
       .words =
           [] {
             std::vector<std::string> titles;
             const auto sheets = ui::ActionSheet::visibleSheets();
             if (!sheets.empty())
               for (int i = 0; i < sheets.back()->numberOfButtons(); ++i)
                 titles.push_back(sheets.back()->buttonTitleAtIndex(i));
             return titles;
           }},
      {.name = "pick",
       .least = 1,
       .most = 1,
       .usage = "pick N",
       .help = {{"pick N", "pick picture N (1 is the first) in the open image picker"}},
       .run = pick},
      {.name = "cancel",
       .usage = "cancel",
       .help = {{"cancel", "cancel the open image picker"}},
       .run = cancel},
  };
}

}  // namespace haldren
