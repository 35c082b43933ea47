#pragma once

// Number of global operator new calls so far (counting_new.cpp replaces the allocator).
long allocationCount();
