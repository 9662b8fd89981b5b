#pragma once
// Pull-to-refresh for a scroll view (a table, usually).
//
// The header stands above the content (0, -54, width, 54). A drag that lets
// go with the content pulled down more than the header's height (with the
// platform's rubber band, a finger travel of more than twice that) begins
// refreshing; so does beginRefreshing() by code. Refreshing shows the header
// (the top inset grows by its height) and runs the owner's block at once.
// The owner calls endRefreshing() when its work ends; the header then gives
// the inset back. A hidden header takes no pulls.
//
// The block is held by the header, which the scroll view owns: capture the
// owning screen weakly (ui::weakCall or a Weak<>).
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/lists/ScrollView.h"
#include "platform/ui/text/Label.h"

namespace ui {

class RefreshHeader : public View {
 public:
  using Block = std::function<void()>;
  enum class State { Idle, Pulling, Refreshing };
  static constexpr double kHeight = 54;

  // Adds a header to `scrollView`, replacing one it had.
  static std::shared_ptr<RefreshHeader> attach(ScrollView& scrollView, Block block);
  template <class T>
  requires std::is_base_of_v<Object, T>
  static std::shared_ptr<RefreshHeader> attach(ScrollView& scrollView, T* target,
                                               void (T::*action)()) {
    return attach(scrollView, weakCall(target, action));
  }
  // The header of `scrollView`, or nullptr.
  static std::shared_ptr<RefreshHeader> of(const ScrollView& scrollView);
  // A finger pulling `scrollView` down past the header's height and letting
  // go (how the driver and the text front end play a pull).
  static void pull(ScrollView& scrollView);

  RefreshHeader();

  void setBlock(Block block) { block_ = std::move(block); }
  // Shows the header refreshing and runs the block; nothing while it is
  // refreshing already.
  void beginRefreshing();
  void endRefreshing();
  bool isRefreshing() const { return state_ == State::Refreshing; }
  State state() const { return state_; }
  // Times the block ran (tests).
  int refreshCount() const { return refreshCount_; }

  // The texts of the states ("下拉刷新", "释放更新", "加载中...").
  void setTitle(State state, const std::string& title);
  const std::string& title(State state) const;
  const std::shared_ptr<Label>& stateLabel() const { return label_; }

  // Takes the header off its scroll view.
  void detach();

  void layoutSubviews() override;
  std::string dumpDetails() const override;

 private:
  void setState(State s);
  void scrolled(ScrollView& scroll, ScrollEvent event);
  ScrollView* scroll() const;

  Block block_;
  State state_ = State::Idle;
  std::string titles_[3] = {"下拉刷新", "释放更新", "加载中..."};
  std::shared_ptr<Label> label_;
  double insetAdded_ = 0;
  int refreshCount_ = 0;
};

}  // namespace ui
