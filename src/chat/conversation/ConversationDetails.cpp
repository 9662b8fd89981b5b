/*
 * Stores one process-wide factory for the details screen.
 */
#include "chat/conversation/ConversationDetails.h"

#include <utility>

namespace haldren {
namespace {

ConversationDetails::Factory& detailsFactory() {
  static ConversationDetails::Factory factory;
  return factory;
}

}  // namespace

void ConversationDetails::setFactory(Factory factory) {
  detailsFactory() = std::move(factory);
}

std::shared_ptr<ui::ViewController> ConversationDetails::make() {
  const auto& factory = detailsFactory();
  // An empty factory, the state before setFactory, yields nullptr.
  return factory ? factory() : nullptr;
}

}  // namespace haldren
