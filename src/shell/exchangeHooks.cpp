/*
 * Stores the registered exchange commands and cookbook export in function-local statics and
 * returns them by reference.
 */
#include "shell/exchangeHooks.h"

namespace {
// Built on first use, so static start-up order never matters.
TExchangeCommands &Registered() {
  static TExchangeCommands commands;
  return commands;
}
TCookbookExport &RegisteredCookbook() {
  static TCookbookExport command;
  return command;
}
} // namespace

void RegisterExchangeCommands(TExchangeCommands aCommands) { Registered() = std::move(aCommands); }

const TExchangeCommands &ExchangeCommands() { return Registered(); }

void RegisterCookbookExport(TCookbookExport aExport) { RegisteredCookbook() = std::move(aExport); }

const TCookbookExport &CookbookExport() { return RegisteredCookbook(); }
