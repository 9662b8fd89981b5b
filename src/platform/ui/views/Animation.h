#pragma once
// Animations on the loop's clock. The changes run at once (so code inside
// them reads its own new values), but what a member sees, the views'
// animated properties (frame, bounds, centre, transform, alpha, background
// colour), stays at the start state until `delay + duration` seconds of loop
// time have passed; then the end state lands and the completion runs. A
// direct change of a property in the meantime wins over the animation's end
// state. A view being constructed inside the changes takes its values at
// once. Every animation is recorded (start, duration, delay, options) for
// tests. With animations disabled, or a zero duration, the changes land at
// once and the completion runs in the next loop turn.
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/views/View.h"

namespace ui {

namespace AnimationOption {
constexpr unsigned LayoutSubviews = 1u << 0, AllowUserInteraction = 1u << 1,
                   BeginFromCurrentState = 1u << 2, Repeat = 1u << 3, Autoreverse = 1u << 4,
                   OverrideInheritedDuration = 1u << 5, OverrideInheritedCurve = 1u << 6,
                   AllowAnimatedContent = 1u << 7, ShowHideTransitionViews = 1u << 8,
                   CurveEaseInOut = 0, CurveEaseIn = 1u << 16, CurveEaseOut = 2u << 16,
                   CurveLinear = 3u << 16, TransitionNone = 0, TransitionFlipFromLeft = 1u << 20,
                   TransitionFlipFromRight = 2u << 20, TransitionCurlUp = 3u << 20,
                   TransitionCurlDown = 4u << 20, TransitionCrossDissolve = 5u << 20,
                   TransitionFlipFromTop = 6u << 20, TransitionFlipFromBottom = 7u << 20;
}

using AnimationCompletion = std::function<void(bool finished)>;

void animate(double duration, const std::function<void()>& changes,
             AnimationCompletion completion = {});
void animate(double duration, double delay, unsigned options, const std::function<void()>& changes,
             AnimationCompletion completion = {});
// Spring parameters are kept in the record only.
void animateSpring(double duration, double delay, double damping, double velocity, unsigned options,
                   const std::function<void()>& changes, AnimationCompletion completion = {});
// A transition of `view` (its content is replaced by the changes).
void transition(const ViewPtr& view, double duration, unsigned options,
                const std::function<void()>& changes, AnimationCompletion completion = {});
// Replaces `from` with `to` in from's superview (or, with
// ShowHideTransitionViews, hides `from` and shows `to`).
void transition(const ViewPtr& from, const ViewPtr& to, double duration, unsigned options,
                AnimationCompletion completion = {});

void setAnimationsEnabled(bool enabled);
bool areAnimationsEnabled();
void performWithoutAnimation(const std::function<void()>& changes);

struct AnimationRecord {
  double start = 0;  // loop time when begun
  double duration = 0;
  double delay = 0;
  unsigned options = 0;
  bool transition = false;
  double damping = 0, velocity = 0;
  std::vector<std::weak_ptr<View>> views;  // views whose properties it animates
};

class Animations {
 public:
  static const std::vector<AnimationRecord>& log();
  static void clearLog();
  // Animations begun whose end state has not landed yet.
  static int running();
  // Lands every running animation at once and runs the completions.
  static void finishAll();
  static void reset();  // tests: drop the log and every running animation
};

}  // namespace ui
