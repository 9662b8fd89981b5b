#pragma once
// Registers the chat's IM account and profile screens and the recent
// contacts by class name. Nothing in the client leads to them; they open by
// name (`open CLASS [JSON]` in the text front end).
namespace haldren {

void registerChatAccountScreens();

}  // namespace haldren
