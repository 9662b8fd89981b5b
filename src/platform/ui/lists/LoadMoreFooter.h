#pragma once
// Load-more for a scroll view (a table, usually): a 44-point footer under
// the content with a button (its title tells the state) and a spinner.
//
// Triggers, while the footer shows and is idle:
//   ReachEnd (the default, the "automatic" footer): the list is scrolled to
//     its end, i.e. the footer's whole height comes into view, in a list
//     taller than the view; in a shorter list, a drag upwards that ends.
//   DragPastEnd: a drag that ends more than 50 points (dragThreshold) past
//     the footer's bottom (under the end of the content), or past the
//     view's bottom when the content is shorter than the view.
//   A tap on the footer's button, in both modes.
// Loading switches the button to its loading title (disabled, spinner on)
// and runs the owner's block. The owner ends it with endLoading(), or with
// setLastPage(): true hides the footer (no more triggers), false brings it
// back idle. setHidden() hides and shows it too; a shown footer adds its
// height to the bottom inset so it can be scrolled into view.
//
// The block is held by the footer, which the scroll view owns: capture the
// owning screen weakly (ui::weakCall or a Weak<>).
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/ScrollView.h"

namespace ui {

class LoadMoreFooter : public View {
 public:
  using Block = std::function<void()>;
  enum class State { Idle, Loading, NoMoreData };
  enum class Trigger { ReachEnd, DragPastEnd };
  static constexpr double kHeight = 44;

  // Adds a footer to `scrollView`, replacing one it had.
  static std::shared_ptr<LoadMoreFooter> attach(ScrollView& scrollView, Block block,
                                                Trigger trigger = Trigger::ReachEnd);
  template <class T>
  requires std::is_base_of_v<Object, T>
  static std::shared_ptr<LoadMoreFooter> attach(ScrollView& scrollView, T* target,
                                                void (T::*action)(),
                                                Trigger trigger = Trigger::ReachEnd) {
    return attach(scrollView, weakCall(target, action), trigger);
  }
  static std::shared_ptr<LoadMoreFooter> of(const ScrollView& scrollView);
  // A finger dragging `scrollView` up to the end of its content and 20
  // points past it (how the driver and the text front end reach the end).
  static void dragToEnd(ScrollView& scrollView);

  explicit LoadMoreFooter(Trigger trigger = Trigger::ReachEnd);

  void setBlock(Block block) { block_ = std::move(block); }
  Trigger trigger() const { return trigger_; }
  double dragThreshold() const { return dragThreshold_; }
  void setDragThreshold(double t) { dragThreshold_ = t; }

  // Starts loading (runs the block) unless it is loading already or has no
  // more data.
  void beginLoading();
  void endLoading();
  // true: no more pages, the footer hides; false: idle and shown again.
  void setLastPage(bool last);
  bool isLastPage() const { return state_ == State::NoMoreData; }
  bool isLoading() const { return state_ == State::Loading; }
  State state() const { return state_; }
  int loadCount() const { return loadCount_; }  // times the block ran (tests)

  // Idle "上拉加载更多...", loading "正在加载....", no more "没有更多数据了".
  void setTitle(State state, const std::string& title);
  const std::string& title(State state) const;
  const std::shared_ptr<Button>& button() const { return button_; }
  const std::shared_ptr<ActivityIndicatorView>& spinner() const { return spinner_; }

  void setHidden(bool hidden) override;
  void detach();

  void layoutSubviews() override;
  std::string dumpDetails() const override;

 private:
  void setState(State s);
  void scrolled(ScrollView& scroll, ScrollEvent event);
  void place();
  void applyInset(bool on);
  ScrollView* scroll() const;

  Trigger trigger_;
  Block block_;
  State state_ = State::Idle;
  double dragThreshold_ = 50;
  std::string titles_[3] = {"上拉加载更多...", "正在加载....", "没有更多数据了"};
  std::shared_ptr<Button> button_;
  std::shared_ptr<ActivityIndicatorView> spinner_;
  bool insetApplied_ = false;
  int loadCount_ = 0;
};

}  // namespace ui
