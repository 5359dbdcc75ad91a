// The cars' pictures, one table for the race, the garage and the trophy room: the body and its top layer,
// their gold forms (colour 20) and the blackout forms a locked car is shown in.
#pragma once

namespace qv {

struct CarArt {
    const char* plain[2];
    const char* gold[2];
    const char* blackout[2];  // null for the starter cars 2 and 4, which are never locked
};

// Cars 1-5; a number outside that range gives car 1's.
const CarArt& carArt(int car);

}  // namespace qv
