#pragma once
// Protection at rest for the passwords kept in documents and settings: authenticated encryption under a
// random key of the user's own, in a key file of mode 0600 beside the settings. A protected text is told
// from a plain one by its prefix, so plain passwords stored earlier are still read.

#include <string>
#include <string_view>

// The stored form of a secret; an empty secret stays empty.
std::string ProtectSecret(std::string_view plain);
// The secret behind a stored text: a plain text as it stands, a protected one decrypted, and empty when it cannot be
// decrypted (written by another user or on another machine), so that the user enters it again.
std::string UnprotectSecret(std::string_view stored);
bool IsProtectedSecret(std::string_view stored);
