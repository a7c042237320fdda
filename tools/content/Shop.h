#pragma once

#include "net/schema/ECDef.h"
#include "tools/content/Output.h"
#include "tools/content/Studio.h"
#include "wardrobe/SkuComponent.h"

namespace Sample {

namespace qn = com::corvantad::qn;

/// Something to wear: its shop message, which names files on the resource server, and what those files hold.
struct Product {
    std::uint32_t slot = 0;
    qn::SKU sku;
    AShop::SkuComponent resources;
};

/// By SKU id.
using Shop = std::map<std::string, Product>;

/// Makes every product and puts it on the server.
Shop WriteShop(const Studio& studio, const Output& output);

} // namespace Sample
