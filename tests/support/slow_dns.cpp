// The test binary's slow name server (see slow_dns.h).
#define SPANFOLK_SLOW_DNS_IMPLEMENTATION
#include "support/slow_dns.h"
