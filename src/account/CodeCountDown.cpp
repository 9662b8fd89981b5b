/*
 * Runs a get-code button's count-down on a shared State that the run-loop timer reaches once a
 * second. start() resets the counter and ticks once at once. Each later tick either shows the
 * count and decrements, or at zero cancels the timer and restores the idle title and taps. A tick
 * that finds the weakly held button gone cancels the timer.
 */
#include "account/CodeCountDown.h"

#include <cstdio>

namespace haldren {

struct CodeCountDown::State {
  TitleForm form;
  Looks looks;
  std::weak_ptr<BaseButton> button;
  int counter = 0;
  sys::TimerHandle timer;

  void idle(BaseButton& b) const {
    b.setTitle(kIdleTitle);
    if (looks == Looks::switched) {
      b.setBlueColor();
      b.setWhiteTitle();
    }
    b.setUserInteractionEnabled(true);
  }

  // One firing: shows the counter and counts down, or ends at 0.
  void tick() {
    auto b = button.lock();
    if (!b) {
      timer.cancel();
      return;
    }
    // Traced from start: 60 shows at once, 01 on the 59th firing, and the 60th firing finds 0 and
    // goes idle.
    if (counter <= 0) {
      timer.cancel();
      idle(*b);
      return;
    }
    b->setTitle(title(form, counter));
    if (looks == Looks::switched) {
      b->setGrayColor();
      b->setRedTitle();
    }
    b->setUserInteractionEnabled(false);
    --counter;
  }
};

CodeCountDown::CodeCountDown(TitleForm form, Looks looks) : state_(std::make_shared<State>()) {
  state_->form = form;
  state_->looks = looks;
}

CodeCountDown::~CodeCountDown() {
  state_->timer.cancel();
}

void CodeCountDown::attach(const std::shared_ptr<BaseButton>& button) {
  state_->button = button;
  if (button) state_->idle(*button);
}

void CodeCountDown::start() {
  state_->timer.cancel();
  state_->counter = kSeconds;
  state_->tick();
  state_->timer = sys::RunLoop::main().every(
      1.0, ui::whileAlive(state_, ui::checkOnly, [state = state_.get()] { state->tick(); }));
}

bool CodeCountDown::isRunning() const {
  return state_->timer.active();
}

std::string CodeCountDown::title(TitleForm form, int remaining) {
  char digits[16];
  // "%.2d" pads to two digits, so 5 becomes "05".
  std::snprintf(digits, sizeof digits, "%.2d", remaining);
  return (form == TitleForm::remaining ? "剩余" : "") + std::string(digits) + "秒";
}

}  // namespace haldren
