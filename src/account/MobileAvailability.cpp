/*
 * Decides, for a typed mobile number, whether registration may proceed, by asking ParameterCheck
 * about each 11-character number and showing the answer as a tick or cross icon. All results live
 * in a State held by shared pointer, which the callbacks capture, so an answer arriving after the
 * checker is gone still has somewhere to land. The views are held weakly and may vanish.
 * textChanged starts checks as the member types, and decide maps the current text to a Decision,
 * starting a check itself when none is out for that text.
 */
#include "account/MobileAvailability.h"

#include "account/AccountText.h"
#include "account/ParameterCheck.h"

namespace haldren {

// The views are weak pointers, so the checker never keeps the screen's spinner or icon alive.
struct MobileAvailability::State {
  std::weak_ptr<ui::ActivityIndicatorView> indicator;
  std::weak_ptr<ui::ImageView> icon;
  unsigned generation = 0;             // of the latest check sent
  std::optional<std::string> pending;  // its number, until it is answered
  std::optional<std::string> answered;
  bool available = false;
  bool refused = false;  // the server refused to check `answered`

  void stopIndicator() const {
    if (auto spinner = indicator.lock()) spinner->stopAnimating();
  }
};

const char* MobileAvailability::message(Decision decision) {
  switch (decision) {
    case Decision::request:
      return "";
    case Decision::enterNumber:
      return kEnterNumber;
    case Decision::taken:
      return kTaken;
    case Decision::invalid:
      return kInvalid;
    case Decision::checking:
      return kChecking;
  }
  return "";
}

MobileAvailability::MobileAvailability(const std::shared_ptr<ui::ActivityIndicatorView>& indicator,
                                       const std::shared_ptr<ui::ImageView>& icon)
    : state_(std::make_shared<State>()) {
  state_->indicator = indicator;
  state_->icon = icon;
}

bool MobileAvailability::isAvailble() const {
  return state_->available;
}

std::optional<std::string> MobileAvailability::answeredNumber() const {
  return state_->answered;
}

void MobileAvailability::textChanged(const std::string& text) {
  if (auto icon = state_->icon.lock()) icon->setHidden(true);
  // The icon is hidden on every edit, so an old tick never stands beside changed text. Only
  // exactly 11 characters are sent.
  if (characterCount(text) == 11) check(text);
}

void MobileAvailability::check(const std::string& text) {
  // If check A (generation 1) is followed by check B (generation 2), A's late answer sees 1 ≠ 2
  // and is dropped, leaving the spinner running for B.
  const unsigned generation = ++state_->generation;
  state_->pending = text;
  if (auto spinner = state_->indicator.lock()) spinner->startAnimating();
  auto state = state_;
  ParameterCheck::send(
      text, ParameterCheck::kMobile,
      [state, generation, text](std::optional<long long> isavailable) {
        if (generation != state->generation) return;  // a newer check is out
        state->pending.reset();
        state->stopIndicator();
        // An empty answer stops the spinner but records nothing, so decide will send this number
        // again.
        if (!isavailable) return;
        state->answered = text;
        state->refused = false;
        state->available = ParameterCheck::mobileIsFree(*isavailable);
        if (auto icon = state->icon.lock()) {
          icon->setImage(ui::Image::named(state->available ? "g.png" : "x.png"));
          icon->setHidden(false);
        }
      },
      [state, generation] {
        if (generation != state->generation) return;
        // Clearing `pending` here lets the next decide on the same text send a fresh check.
        state->pending.reset();
        state->stopIndicator();
      },
      [state, generation, text] {
        // The server will not check this number: that is its answer (the
        // number is not one it takes), shown once, not asked again.
        if (generation != state->generation) return;
        state->pending.reset();
        state->stopIndicator();
        state->answered = text;
        state->available = false;
        state->refused = true;
        if (auto icon = state->icon.lock()) {
          icon->setImage(ui::Image::named("x.png"));
          icon->setHidden(false);
        }
      });
}

MobileAvailability::Decision MobileAvailability::decide(const std::string& text) {
  const std::size_t length = characterCount(text);
  if (length == 11) {
    if (state_->answered == text) {
      if (state_->refused) return Decision::invalid;
      return state_->available ? Decision::request : Decision::taken;
    }
    // A check already out for this exact text is not sent twice. Either way, the member is told to
    // wait.
    if (state_->pending != text) check(text);
    return Decision::checking;
  }
  // `available` still holds the last answered number's result. If a free number loses a digit, the
  // result is enterNumber. If that number was taken, 10 characters give invalid and 12 give taken.
  if (state_->available) return Decision::enterNumber;
  return length > 11 ? Decision::taken : Decision::invalid;
}

}  // namespace haldren
