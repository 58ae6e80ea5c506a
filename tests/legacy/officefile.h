#pragma once
// An office's Access file of the program's layout, written by the Jet writer
// row by row: every table of the first schema with every column, values made
// from the row number (dates, money, numbers, flags, texts, memos) and
// vehicle photos of a given size (JPEG bytes, some wrapped in an OLE
// package). The tests of a long import and the import benchmark write it.
#include "jetwriter.h"

namespace hb::test::jet {

struct OfficeSize {
    int vehicles = 0;
    int photosPerVehicle = 3;
    int photoBytes = 30 * 1024;
    int practitioners = 0;
    int accounts = 0;
    int paymentsPerAccount = 3;
    int users = 5;
};

// The tables (rows are made while the file is written).
std::vector<Table> officeTables(const OfficeSize& size);

// A JPEG-framed value of the given size (start and end markers, no end
// marker inside), the same for the same seed.
QByteArray jpegLike(int size, quint32 seed);

// The picture in a vehicle's photo column: JPEG bytes that differ per vehicle.
QByteArray officePicture(const OfficeSize& size, qint64 vehicle, int column);
// The value stored for it: every fifth wrapped in an OLE package.
QByteArray officePhoto(const OfficeSize& size, qint64 vehicle, int column);

} // namespace hb::test::jet
