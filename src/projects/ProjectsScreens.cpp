/*
 * Registers the projects screens under names in the storyboard and screen registries, so that
 * other code can create them by name. Each class factory takes the opener's properties object,
 * copies what it needs into a new controller and returns it. Missing keys never make a factory
 * fail: they leave an empty model or a default value. Two helpers read project records: holdingOf
 * reads only from `baseModel`, while record also accepts the properties themselves as the record.
 */
#include "projects/ProjectsScreens.h"

#include "platform/ui/controllers/Storyboard.h"
#include "projects/DebtPlanController.h"
#include "projects/DetailViewController.h"
#include "projects/DetailWebController.h"
#include "projects/FinancingViewController.h"
#include "projects/InvestRecordViewController.h"
#include "projects/InvestmentViewController.h"
#include "projects/MyInvestmentViewController.h"
#include "projects/MyProjectViewController.h"
#include "projects/PredictorViewController.h"
#include "projects/SecKillController.h"
#include "projects/TransferViewController.h"
#include "shell/base/PZNavigationController.h"
#include "shell/base/ScreenRegistry.h"

namespace haldren {

namespace {

// A holding handed over by an opener as its fields (`baseModel`).
std::shared_ptr<PZBaseModel> holdingOf(const sys::Value& properties) {
  auto record = std::make_shared<PZBaseModel>();
  if (const sys::Value* fields = sys::find(properties, "baseModel")) {
    // Without `baseModel` the holding is an empty model, never null.
    record->setValuesForKeysWithDictionary(*fields);
  }
  return record;
}

sys::Value property(const sys::Value& properties, const char* key) {
  const sys::Value* value = sys::find(properties, key);
  // A missing key gives a default-constructed value, which the setters receive as is.
  return value ? *value : sys::Value();
}

// A project record handed over by an opener: {"baseModel": {...}}, or the
// properties themselves when they are the record.
std::shared_ptr<PZBaseModel> record(const sys::Value& properties) {
  const sys::Value* given = sys::find(properties, "baseModel");
  // A `baseModel` that is not an object is ignored, and the whole properties map is read as the
  // record. For example, {"projectId": 7} yields a model with projectId 7.
  const sys::Value& fields = given && given->is_object() ? *given : properties;
  auto model = std::make_shared<PZBaseModel>();
  model->setValuesForKeysWithDictionary(fields);
  return model;
}

}  // namespace

void registerProjectsScreens() {
  // The two tab storyboards wrap their controllers. The plain registrations below read no
  // properties.
  ui::Storyboard::registerStoryboard("SecKill", tabStoryboard<SecKillController>());
  ui::Storyboard::registerStoryboard("Financing", tabStoryboard<FinancingViewController>());
  ScreenRegistry::registerClass("MyInvestmentViewController",
                                ScreenRegistry::plain<MyInvestmentViewController>());
  ScreenRegistry::registerClass("DebtPlanController", ScreenRegistry::plain<DebtPlanController>());
  ScreenRegistry::registerClass("MyProjectViewController", [](const sys::Value& p) {
    auto screen = std::make_shared<MyProjectViewController>();
    // This uses holdingOf, not record: properties without `baseModel` give an empty holding.
    screen->setBaseModel(holdingOf(p));
    return screen;
  });
  ScreenRegistry::registerClass("TransferViewController", [](const sys::Value& p) {
    auto screen = std::make_shared<TransferViewController>();
    screen->setBaseModel(holdingOf(p));
    return screen;
  });
  // A project's detail: {"projectId": number, "projectType": the row's text}.
  ScreenRegistry::registerClass("DetailViewController", [](const sys::Value& properties) {
    auto detail = std::make_shared<DetailViewController>();
    // Both values are passed through as stored, so a missing key reaches the screen as a default
    // value.
    detail->setProjectId(property(properties, "projectId"));
    detail->setProjectType(property(properties, "projectType"));
    return detail;
  });
  // A project page: {"url": path or address, "projectType": text}.
  ScreenRegistry::registerClass("DetailWebController", [](const sys::Value& properties) {
    auto page = std::make_shared<DetailWebController>();
    // The url is set only when it is present as text; otherwise the page keeps its own.
    if (auto url = sys::stringAt(properties, "url")) page->setUrl(*url);
    if (const sys::Value* type = sys::find(properties, "projectType")) {
      // Any kind of value is turned into its text here, so a numeric type arrives as its digits.
      page->setProjectType(sys::describe(*type));
    }
    return page;
  });
  // The screens of a bid, each for a project record (see `record`).
  ScreenRegistry::registerClass("PredictorViewController", [](const sys::Value& properties) {
    auto screen = std::make_shared<PredictorViewController>();
    screen->setBaseModel(record(properties));
    return screen;
  });
  ScreenRegistry::registerClass("InvestmentViewController", [](const sys::Value& properties) {
    auto screen = std::make_shared<InvestmentViewController>();
    screen->setBaseModel(record(properties));
    return screen;
  });
  ScreenRegistry::registerClass("InvestRecordViewController", [](const sys::Value& properties) {
    auto screen = std::make_shared<InvestRecordViewController>();
    screen->setBaseModel(record(properties));
    return screen;
  });
}

}  // namespace haldren
