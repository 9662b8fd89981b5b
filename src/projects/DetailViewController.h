#pragma once
// The detail of one project. The opener sets `projectId` (number) and
// `projectType` (the row's text) and pushes it; when its view loads it sends
// `projectDetail` with both and shows element 1 of a good answer in its
// DetailTableView. Hides the tab bar when pushed.
#include <memory>

#include "platform/ui/controls/ActivityIndicatorView.h"
#include "projects/DetailTableView.h"
#include "shell/base/BaseViewController.h"

namespace haldren {

class DetailViewController : public BaseViewController {
 public:
  DetailViewController();

  const sys::Value& projectId() const { return projectId_; }
  void setProjectId(const sys::Value& projectId) { projectId_ = projectId; }
  const sys::Value& projectType() const { return projectType_; }
  void setProjectType(const sys::Value& projectType) { projectType_ = projectType; }

  const std::shared_ptr<PZBaseModel>& baseModel() const { return baseModel_; }
  const std::shared_ptr<DetailTableView>& table() const { return table_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }

  void viewDidLoad() override;
  // Sends `projectDetail` (the view's load does).
  void loadData();

 private:
  void answered(const std::optional<sys::Value>& answer);
  void finished();

  sys::Value projectId_;
  sys::Value projectType_;
  std::shared_ptr<PZBaseModel> baseModel_;
  std::shared_ptr<DetailTableView> table_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
};

}  // namespace haldren
