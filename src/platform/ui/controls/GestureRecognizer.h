#pragma once
// Gesture recognisers. Tests and the driver fire them (there is no touch
// stream to recognise from); a fired recogniser runs its actions with its
// state set, as the platform would at that step.
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/views/Geometry.h"
#include "platform/ui/views/Object.h"
#include "platform/ui/views/View.h"

namespace ui {

class GestureRecognizer;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
  virtual bool shouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) {
    return false;
  }
};

class GestureRecognizer : public Object, public std::enable_shared_from_this<GestureRecognizer> {
 public:
  using Action = std::function<void(GestureRecognizer&)>;

  GestureRecognizer() = default;
  explicit GestureRecognizer(Action action) { addAction(std::move(action)); }
  template <class T, class G>
  requires std::is_base_of_v<Object, T> GestureRecognizer(T* target, void (T::*method)(G&)) {
    addTarget(target, method);
  }
  ~GestureRecognizer() override = default;

  void addAction(Action action) { actions_.push_back(std::move(action)); }
  template <class T, class G>
  requires std::is_base_of_v<Object, T>
  void addTarget(T* target, void (T::*method)(G&)) {
    Weak<T> weak(target);
    addAction([weak, method](GestureRecognizer& g) {
      if (T* t = weak.get())
        if (auto* typed = dynamic_cast<G*>(&g)) (t->*method)(*typed);
    });
  }
  template <class T>
  requires std::is_base_of_v<Object, T>
  void addTarget(T* target, void (T::*method)()) {
    Weak<T> weak(target);
    addAction([weak, method](GestureRecognizer&) {
      if (T* t = weak.get()) (t->*method)();
    });
  }
  void removeAllActions() { actions_.clear(); }

  std::shared_ptr<View> view() const;
  View* viewRaw() const { return view_.get(); }
  GestureState state() const { return state_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; }
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool c) { cancelsTouchesInView_ = c; }
  bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
  void setDelaysTouchesBegan(bool d) { delaysTouchesBegan_ = d; }
  Weak<GestureRecognizerDelegate> delegate() const { return delegate_; }
  void setDelegate(Weak<GestureRecognizerDelegate> d) { delegate_ = std::move(d); }
  int numberOfTouches() const { return touches_; }

  // Where the gesture is, in `view`'s coordinates (nullptr: the window's).
  Point locationInView(const View* view) const;
  void setLocationInWindow(Point p) { location_ = p; }

  // Fires one step: sets the state and runs the actions (when enabled and
  // attached; a Began step first asks the delegate). Returns whether the
  // actions ran.
  bool fire(GestureState state);
  // A discrete gesture (tap, swipe): one Ended step at `locationInWindow`.
  bool fireAt(Point locationInWindow) {
    location_ = locationInWindow;
    return fire(GestureState::Ended);
  }

  virtual std::string kind() const { return "GestureRecognizer"; }

  // Internal: set by View.
  void attach(View* v);
  void detach() { view_ = nullptr; }

 protected:
  int touches_ = 1;

 private:
  std::vector<Action> actions_;
  Weak<View> view_;
  GestureState state_ = GestureState::Possible;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  bool delaysTouchesBegan_ = false;
  Weak<GestureRecognizerDelegate> delegate_;
  Point location_;
};

class TapGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  int numberOfTapsRequired() const { return taps_; }
  void setNumberOfTapsRequired(int n) { taps_ = n; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int n) { touchesRequired_ = n; }
  std::string kind() const override { return "Tap"; }

 private:
  int taps_ = 1;
  int touchesRequired_ = 1;
};

class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  double minimumPressDuration() const { return minimumPressDuration_; }
  void setMinimumPressDuration(double d) { minimumPressDuration_ = d; }
  std::string kind() const override { return "LongPress"; }

 private:
  double minimumPressDuration_ = 0.5;
};

namespace SwipeDirection {
constexpr unsigned Right = 1, Left = 2, Up = 4, Down = 8;
}

class SwipeGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  unsigned direction() const { return direction_; }
  void setDirection(unsigned d) { direction_ = d; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int n) { touchesRequired_ = n; }
  std::string kind() const override { return "Swipe"; }

 private:
  unsigned direction_ = SwipeDirection::Right;
  int touchesRequired_ = 1;
};

class PinchGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  double scale() const { return scale_; }
  void setScale(double s) { scale_ = s; }
  double velocity() const { return velocity_; }
  void setVelocity(double v) { velocity_ = v; }
  std::string kind() const override { return "Pinch"; }

 private:
  double scale_ = 1;
  double velocity_ = 0;
};

// Two fingers turning: the rotation in radians since the gesture began
// (clockwise on screen is positive) and its speed.
class RotationGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  double rotation() const { return rotation_; }
  void setRotation(double r) { rotation_ = r; }
  double velocity() const { return velocity_; }
  void setVelocity(double v) { velocity_ = v; }
  std::string kind() const override { return "Rotation"; }

 private:
  double rotation_ = 0;
  double velocity_ = 0;
};

class PanGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  // Translation since the gesture began, in `view`'s coordinates (kept as
  // one vector: views in the tests are not rotated).
  Point translationInView(const View* /*view*/) const { return translation_; }
  void setTranslation(Point t, const View* /*view*/ = nullptr) { translation_ = t; }
  Point velocityInView(const View* /*view*/) const { return velocity_; }
  void setVelocity(Point v) { velocity_ = v; }
  int minimumNumberOfTouches() const { return minTouches_; }
  void setMinimumNumberOfTouches(int n) { minTouches_ = n; }
  int maximumNumberOfTouches() const { return maxTouches_; }
  void setMaximumNumberOfTouches(int n) { maxTouches_ = n; }
  std::string kind() const override { return "Pan"; }

 private:
  Point translation_;
  Point velocity_;
  int minTouches_ = 1;
  int maxTouches_ = 1000;
};

}  // namespace ui
