/*
 * Keeps two process-wide registries keyed by name: storyboards, each an initial-screen factory
 * plus factories by identifier, and interface files, each a factory of a list of views.
 * Storyboard::named only checks that the name is registered and wraps it. Each instantiate call
 * looks the name up again, so clearing the registries after named() makes later calls return
 * nullptr. Every screen made gets the storyboard's name and awakeFromNib, every loaded view gets
 * awakeFromNib, and a toolkit-stage reset clears both registries.
 */
#include "platform/ui/controllers/Storyboard.h"
#include "platform/foundation/ResetList.h"

namespace ui {

namespace {
struct Entry {
  Storyboard::Factory initial;
  std::map<std::string, Storyboard::Factory> byId;
};
// A function-local static is built on first call, so registrations made from other static
// initializers find the map ready.
std::map<std::string, Entry>& boards() {
  static std::map<std::string, Entry> b;
  return b;
}
std::map<std::string, Nib::Factory>& nibs() {
  static std::map<std::string, Nib::Factory> n;
  return n;
}

// An empty factory, or one that returns null, yields nullptr, and awakeFromNib is not called.
ViewControllerPtr made(const Storyboard::Factory& f, const std::string& name) {
  if (!f) return nullptr;
  auto vc = f();
  if (vc) {
    vc->setStoryboardName(name);
    vc->awakeFromNib();
  }
  return vc;
}
}  // namespace

void Storyboard::registerStoryboard(const std::string& name, Factory initial,
                                    std::map<std::string, Factory> byIdentifier) {
  // Replaces the whole entry, dropping identifiers that registerController added earlier under
  // this name.
  boards()[name] = {std::move(initial), std::move(byIdentifier)};
}

void Storyboard::registerController(const std::string& storyboard, const std::string& identifier,
                                    Factory factory) {
  // operator[] creates a missing storyboard with an empty initial factory. isRegistered then
  // reports true, but instantiateInitialViewController returns nullptr.
  boards()[storyboard].byId[identifier] = std::move(factory);
}

bool Storyboard::isRegistered(const std::string& name) {
  return boards().count(name) > 0;
}

void Storyboard::unregisterAll() {
  boards().clear();
}

std::shared_ptr<Storyboard> Storyboard::named(const std::string& name) {
  if (!isRegistered(name)) return nullptr;
  return std::make_shared<Storyboard>(name);
}

ViewControllerPtr Storyboard::instantiateInitialViewController() const {
  auto it = boards().find(name_);
  if (it == boards().end()) return nullptr;
  return made(it->second.initial, name_);
}

ViewControllerPtr Storyboard::instantiateViewController(const std::string& identifier) const {
  auto it = boards().find(name_);
  if (it == boards().end()) return nullptr;
  auto f = it->second.byId.find(identifier);
  if (f == it->second.byId.end()) return nullptr;
  return made(f->second, name_);
}

void Nib::registerNib(const std::string& name, Factory factory) {
  nibs()[name] = std::move(factory);
}

void Nib::registerView(const std::string& name, std::function<ViewPtr()> factory) {
  // The single view is wrapped as a one-element list. A null view stays in the list, and load
  // skips awakeFromNib for it.
  nibs()[name] = [factory] { return std::vector<ViewPtr>{factory()}; };
}

bool Nib::isRegistered(const std::string& name) {
  return nibs().count(name) > 0;
}

std::vector<ViewPtr> Nib::load(const std::string& name) {
  auto it = nibs().find(name);
  if (it == nibs().end()) return {};
  auto views = it->second();
  for (auto& v : views)
    if (v) v->awakeFromNib();
  return views;
}

void Nib::unregisterAll() {
  nibs().clear();
}

namespace {
// At the toolkit reset stage, both registries are emptied; existing Storyboard objects keep their
// names but find nothing.
const sys::ResetRegistration storyboardReset("storyboards and nibs", sys::ResetStage::toolkit, [] {
  Storyboard::unregisterAll();
  Nib::unregisterAll();
});
}  // namespace

}  // namespace ui
