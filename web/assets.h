#pragma once
// The pages arvale-web serves, compiled in: the browser side (web/assets) and the help topics.

#include <cstddef>
#include <string_view>

namespace arvale::web {

struct Asset {
    const char* address;  // "/app.js", "/help/10.html"
    const unsigned char* data;
    std::size_t size;
};

extern const Asset kAssets[];
extern const std::size_t kAssetCount;

inline const Asset* FindAsset(std::string_view address) {
    for (std::size_t i = 0; i < kAssetCount; ++i)
        if (address == kAssets[i].address) return &kAssets[i];
    return nullptr;
}

}  // namespace arvale::web
