#pragma once

#include "history/GroupesAlertes.h"

#include <string>

/// The refresh of the window without a window, for the commands: loads the directory, orders
/// the entries and groups them. message receives the loader's text (empty on success); the
/// groups are those of the entries that were loaded, none after a problem with the directory.
TGroupesAlertes ChargeGroupes(const std::string& repertoire, std::string& message);
