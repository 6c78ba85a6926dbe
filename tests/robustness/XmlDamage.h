#pragma once

#include "RobustnessCampaign.h"

#include <string>

// Damage to the text of a state or preset file, or to its bytes. Each returns what it did.
namespace Robustness
{
// One or a few damages to the XML as text: numbers, attributes, elements, tags, names, nesting,
// stray markup. The result may be any bytes at all.
std::string damageXml (std::string& text, Generator& random);

// Bit flips, truncation or random bytes anywhere.
std::string damageBytes (std::string& bytes, Generator& random);
} // namespace Robustness
