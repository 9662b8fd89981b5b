/*
 * Records view property changes made inside animation blocks and applies them later as one jump,
 * with no in-between values. A block pushes a frame. Each built view's willChangeAnimatable call
 * snapshots that view once into the frame. After the block, run compares each snapshot with the
 * view's new values, puts the old values back for every changed property, and schedules land on
 * the main run loop at delay+duration to write the new ones. Per-property generation stamps let a
 * direct change made meanwhile win over a pending landing. All state is one process-wide State,
 * cleared at the toolkit reset stage.
 */
#include "platform/ui/views/Animation.h"

#include <algorithm>
#include <map>

#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"

namespace ui {

// Reads and writes View's private animatable fields. differs and write index them by prop: 0
// center, 1 bounds, 2 transform, 3 alpha, any other value background.
struct AnimationCapture {
  struct Snap {
    Point center;
    Rect bounds;
    Transform transform;
    double alpha = 1;
    std::optional<Color> background;
  };
  // Built: owned by a shared pointer (not inside its constructor).
  static bool built(const View& v) { return !v.weak_from_this().expired(); }
  static Snap snap(const View& v) {
    return {v.center_, v.bounds_, v.transform_, v.alpha_, v.backgroundColor_};
  }
  static bool differs(const Snap& a, const Snap& b, int prop) {
    switch (prop) {
      case 0:
        return a.center != b.center;
      case 1:
        return a.bounds != b.bounds;
      case 2:
        return a.transform != b.transform;
      case 3:
        return a.alpha != b.alpha;
      default:
        return a.background != b.background;
    }
  }
  static void write(View& v, const Snap& s, int prop) {
    switch (prop) {
      case 0:
        v.center_ = s.center;
        break;
      case 1:
        // Only a size change requests layout; a change of bounds origin alone does not.
        if (v.bounds_.size != s.bounds.size) v.setNeedsLayout();
        v.bounds_ = s.bounds;
        break;
      case 2:
        v.transform_ = s.transform;
        break;
      case 3:
        v.alpha_ = s.alpha;
        break;
      default:
        v.backgroundColor_ = s.background;
        break;
    }
  }
};

namespace {

using Snap = AnimationCapture::Snap;

// One view recorded in a frame, with its values as they were before the first change in the block.
struct Touched {
  Weak<View> view;
  Snap before;
};

struct Frame {
  std::vector<Touched> touched;
};

// Bit i of props set means that property i is written back when the animation lands.
struct Landing {
  Weak<View> view;
  Snap after;
  unsigned props = 0;
};

struct Pending {
  std::vector<Landing> landings;
  AnimationCompletion completion;
  bool repeat = false;
  sys::TimerHandle timer;
  double due = 0;
};

struct State {
  std::vector<Frame> frames;
  // A counter, so nested performWithoutAnimation calls stack.
  int disabled = 0;
  bool enabled = true;
  // Ids start at 1 because 0 in a view's animGeneration marks a property with no pending landing.
  std::uint64_t nextId = 1;
  std::map<std::uint64_t, Pending> pending;
  std::vector<AnimationRecord> log;
};

State& state() {
  static State s;
  return s;
}

void land(std::uint64_t id) {
  auto& st = state();
  auto it = st.pending.find(id);
  if (it == st.pending.end()) return;
  // The entry is moved out and erased before anything is written, so a completion that starts new
  // animations or calls finishAll no longer sees it.
  Pending p = std::move(it->second);
  st.pending.erase(it);
  p.timer.cancel();
  for (auto& l : p.landings) {
    View* v = l.view.get();
    if (!v) continue;
    for (int prop = 0; prop < 5; ++prop) {
      if (!(l.props & (1u << prop))) continue;
      if (v->animGeneration[prop] != id) continue;  // changed directly since
      AnimationCapture::write(*v, l.after, prop);
      v->animGeneration[prop] = 0;
    }
  }
  // A repeating animation's completion is never called when it lands.
  if (p.completion && !p.repeat) p.completion(true);
}

void run(double duration, double delay, unsigned options, bool isTransition, double damping,
         double velocity, const std::function<void()>& changes, AnimationCompletion completion) {
  auto& st = state();
  AnimationRecord rec;
  rec.start = sys::RunLoop::main().now();
  rec.duration = duration;
  rec.delay = delay;
  rec.options = options;
  rec.transition = isTransition;
  rec.damping = damping;
  rec.velocity = velocity;

  // On this path the changes apply at once. The completion is posted rather than called, so it
  // runs with true after the caller returns.
  if (!st.enabled || st.disabled > 0 || duration + delay <= 0) {
    if (changes) changes();
    st.log.push_back(rec);
    if (completion) sys::RunLoop::main().post([completion] { completion(true); });
    return;
  }

  // Nested blocks push their own frames, so changes are recorded into the innermost one.
  st.frames.emplace_back();
  if (changes) changes();
  Frame frame = std::move(st.frames.back());
  st.frames.pop_back();

  std::uint64_t id = st.nextId++;
  Pending pending;
  pending.completion = std::move(completion);
  pending.repeat = (options & AnimationOption::Repeat) != 0;
  for (auto& t : frame.touched) {
    View* v = t.view.get();
    if (!v) continue;
    Snap after = AnimationCapture::snap(*v);
    Landing landing{t.view, after, 0};
    for (int prop = 0; prop < 5; ++prop) {
      if (!AnimationCapture::differs(t.before, after, prop)) continue;
      // The old value stays visible until land writes the snapshot taken here.
      AnimationCapture::write(*v, t.before, prop);
      v->animGeneration[prop] = id;
      landing.props |= 1u << prop;
    }
    // The log lists every touched view that is still alive, including those with no property
    // changed.
    if (auto sp = sharedOf(v)) rec.views.push_back(sp);
    if (landing.props) pending.landings.push_back(std::move(landing));
  }
  st.log.push_back(rec);
  pending.due = rec.start + delay + duration;
  // One timer per block fires land for its id at delay+duration on the main run loop.
  pending.timer = sys::RunLoop::main().after(delay + duration, [id] { land(id); });
  st.pending.emplace(id, std::move(pending));
}

}  // namespace

namespace detail {
void willChangeAnimatable(View& view, int property) {
  auto& st = state();
  // A view still being built takes its values at once.
  if (!st.frames.empty() && AnimationCapture::built(view)) {
    auto& touched = st.frames.back().touched;
    for (auto& t : touched)
      if (t.view.raw() == &view && t.view.get()) return;
    touched.push_back({Weak<View>(&view), AnimationCapture::snap(view)});
    return;
  }
  // Outside a block, a direct change stamps the property with 0, so any pending landing skips it.
  view.animGeneration[property] = 0;
}
}  // namespace detail

void animate(double duration, const std::function<void()>& changes,
             AnimationCompletion completion) {
  run(duration, 0, 0, false, 0, 0, changes, std::move(completion));
}

void animate(double duration, double delay, unsigned options, const std::function<void()>& changes,
             AnimationCompletion completion) {
  run(duration, delay, options, false, 0, 0, changes, std::move(completion));
}

void animateSpring(double duration, double delay, double damping, double velocity, unsigned options,
                   const std::function<void()>& changes, AnimationCompletion completion) {
  run(duration, delay, options, false, damping, velocity, changes, std::move(completion));
}

void transition(const ViewPtr& view, double duration, unsigned options,
                const std::function<void()>& changes, AnimationCompletion completion) {
  (void)view;
  run(duration, 0, options, true, 0, 0, changes, std::move(completion));
}

void transition(const ViewPtr& from, const ViewPtr& to, double duration, unsigned options,
                AnimationCompletion completion) {
  // With ShowHideTransitionViews the views only swap visibility. Otherwise to takes from's place
  // in the same superview, and nothing happens when from has no superview.
  auto swap = [from, to, options] {
    if (!from || !to) return;
    if (options & AnimationOption::ShowHideTransitionViews) {
      from->setHidden(true);
      to->setHidden(false);
      return;
    }
    if (auto parent = from->superview()) {
      parent->insertSubviewAbove(to, from);
      from->removeFromSuperview();
    }
  };
  run(duration, 0, options, true, 0, 0, swap, std::move(completion));
}

void setAnimationsEnabled(bool enabled) {
  state().enabled = enabled;
}
bool areAnimationsEnabled() {
  return state().enabled;
}

void performWithoutAnimation(const std::function<void()>& changes) {
  auto& st = state();
  // Changes made here land at once, even inside an animation block.
  auto frames = std::move(st.frames);
  st.frames.clear();
  ++st.disabled;
  if (changes) changes();
  --st.disabled;
  st.frames = std::move(frames);
}

const std::vector<AnimationRecord>& Animations::log() {
  return state().log;
}
void Animations::clearLog() {
  state().log.clear();
}
int Animations::running() {
  return static_cast<int>(state().pending.size());
}

void Animations::finishAll() {
  auto& st = state();
  while (!st.pending.empty()) {
    // The earliest due animation lands first. land erases its entry, so the loop ends once none is
    // left, including any that completions add.
    auto it = std::min_element(st.pending.begin(), st.pending.end(),
                               [](auto& a, auto& b) { return a.second.due < b.second.due; });
    land(it->first);
  }
}

void Animations::reset() {
  auto& st = state();
  // Timers are cancelled without landing, so no completion runs and no recorded new value is
  // written.
  for (auto& [id, p] : st.pending) p.timer.cancel();
  st.pending.clear();
  st.frames.clear();
  st.log.clear();
  st.disabled = 0;
  st.enabled = true;
}

namespace {
// Animations::reset is registered to run at the toolkit reset stage.
const sys::ResetRegistration animationReset("animations", sys::ResetStage::toolkit,
                                            [] { Animations::reset(); });
}  // namespace

}  // namespace ui
