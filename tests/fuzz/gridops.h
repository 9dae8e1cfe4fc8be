// The operations on a grid decoded from bytes live beside the benchmark
// that drives a big grid with them, so that it needs no test header.
#pragma once

#include "bench/gridops.h"
