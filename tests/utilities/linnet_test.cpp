#include "inversion_fixture.h"
