#pragma once
// The converter's window wears the skin the main program was left in.
#include <QString>

// Applies the skin named in the settings store of aDataDir (appsys.db) from
// the skins store there (skins.db); true when one was applied. Missing or
// unreadable files leave the platform look, silently: the conversion does
// not depend on them.
bool ApplyStoredSkin(const QString &aDataDir);
