#include "projects/ProjectsScreens.h"

#include "platform/ui/Storyboard.h"
#include "projects/DetailViewController.h"
#include "projects/DetailWebController.h"
#include "projects/FinancingViewController.h"
#include "projects/MyInvestmentViewController.h"
#include "projects/SecKillController.h"
#include "shell/PZNavigationController.h"
#include "shell/ScreenRegistry.h"

namespace haldren {

namespace {

sys::Value property(const sys::Value& properties, const char* key) {
  const sys::Value* value = sys::find(properties, key);
  return value ? *value : sys::Value();
}

}  // namespace

void registerProjectsScreens() {
  ui::Storyboard::registerStoryboard("SecKill", tabStoryboard<SecKillController>());
  ui::Storyboard::registerStoryboard("Financing", tabStoryboard<FinancingViewController>());
  ScreenRegistry::registerClass("MyInvestmentViewController",
                                ScreenRegistry::plain<MyInvestmentViewController>());
  // A project's detail: {"projectId": number, "projectType": the row's text}.
  ScreenRegistry::registerClass("DetailViewController", [](const sys::Value& properties) {
    auto detail = std::make_shared<DetailViewController>();
    detail->setProjectId(property(properties, "projectId"));
    detail->setProjectType(property(properties, "projectType"));
    return detail;
  });
  // A project page: {"url": path or address, "projectType": text}.
  ScreenRegistry::registerClass("DetailWebController", [](const sys::Value& properties) {
    auto page = std::make_shared<DetailWebController>();
    if (auto url = sys::stringAt(properties, "url")) page->setUrl(*url);
    if (const sys::Value* type = sys::find(properties, "projectType")) {
      page->setProjectType(sys::describe(*type));
    }
    return page;
  });
}

}  // namespace haldren
