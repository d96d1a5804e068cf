// Found instead of the client library's header everywhere outside platform/ib.
#error "ibase.h is private to platform/ib; use the layer's public headers"
