// Compiled against one engine layer: includes the header named by Q8M_PROBE_HEADER.
// The build configures one probe per layer with a header of the layer above (which must not
// be found) and one with a header of its own layer (which must compile).
#include Q8M_PROBE_HEADER

int q8mLayerProbe()
{
    return 0;
}
