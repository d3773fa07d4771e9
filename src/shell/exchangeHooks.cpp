#include "shell/exchangeHooks.h"

namespace {
TExchangeCommands &Registered() {
  static TExchangeCommands commands;
  return commands;
}
} // namespace

void RegisterExchangeCommands(TExchangeCommands aCommands) { Registered() = std::move(aCommands); }

const TExchangeCommands &ExchangeCommands() { return Registered(); }
