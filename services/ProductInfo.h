#pragma once

// The fixed names by which the product introduces itself to the web services. Addresses and
// credentials are the installation's (ServiceSettings), never part of this record.
struct ProductInfo
{
    const char* productName; // shown to the AI service as the request's title
    const char* productId;   // the name run together, the version check's "app"
    const char* version;
    const char* aiModelId; // the AI service's model preset, unless the installation names another
};

// One record for the life of the process.
const ProductInfo& getProductInfo();
