#pragma once

// The KVB variants by index of kvbCheck, as target words and option-file tokens.
inline const char *const KvbVariants[] = {"KVB02", "KVB04", "KVB08"};
