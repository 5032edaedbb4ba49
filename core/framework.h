#pragma once

namespace core {

// frameworkType: the maker's framework the analysis found, by the dates of its key files.
enum class Framework : int {
    None = 0,                 // none recognised, also a current VORTAN 3.1
    BaseSuite = 1,            // Base Suite 1.4.x
    Vortan2 = 2,              // VORTAN 2.1.x dated before 2008-11-16
    Vortan2From20081116 = 3,  // VORTAN 2.1.x dated 2008-11-16 or later
    Vortan3WithOldDriver = 4, // VORTAN 3.1.x whose GPIB driver is dated before 2015-04-01
};

} // namespace core
