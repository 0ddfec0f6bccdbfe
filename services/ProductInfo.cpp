/*
 * Keeps the product's fixed names in one constant record, shared by reference.
 */
#include "ProductInfo.h"

const ProductInfo& getProductInfo()
{
    static constexpr ProductInfo kInfo { "Q8M Electric Piano", "Q8MElectricPiano", "2.0.0",
                                         "@preset/q8m-electric-piano-prod" };
    return kInfo;
}
