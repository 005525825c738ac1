// A header of the ground floor, never compiled.
#pragma once
