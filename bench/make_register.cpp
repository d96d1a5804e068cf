// Writes the rows of a sample building register as SQL for isql-fb (UTF-8):
// towns, streets and communes with Polish names, subjects and shares,
// buildings with several versions across the quarters of 2023 to 2025,
// premises of 1 to more than 7 rooms, some buildings removed.
//
//   make_register BUILDINGS > rows.sql
//
// About a quarter of the buildings get their first version in each quarter of
// 2024, so a quarter of 2024 lists about BUILDINGS/4 added buildings. The
// rows are the same for the same size on every run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The fixed start value makes the draws repeat from run to run. It must not be zero, because
// shifts and exclusive ors turn a zero state into zero again. All draws share this state, so one
// added or removed call to Random changes every row written after it.
uint64_t g_State = 88172645463325252ull;

// One xorshift step on the shared state, then the remainder, so Random(3) gives 0, 1 or 2. below
// must not be zero, as it is the divisor.
uint32_t Random(uint32_t below) {
    g_State ^= g_State << 13;
    g_State ^= g_State >> 7;
    g_State ^= g_State << 17;
    return static_cast<uint32_t>(g_State % below);
}

// In the word lists the position is the key: entry i is written with the ID i + 1. The words go
// into SQL literals unescaped, so none may contain an apostrophe. A longer list also changes what
// later draws select.
const std::vector<std::string> kTowns = {"Lipno", "Toruń", "Kraków", "Łódź", "Gdańsk", "Poznań", "Płock",
                                         "Żary", "Opole", "Słupsk", "Kielce", "Radom", "Chełm", "Łomża",
                                         "Piła", "Sanok", "Gniezno", "Zamość", "Ełk", "Nysa"};
const std::vector<std::string> kStreets = {"Polna", "Leśna", "Słoneczna", "Krótka", "Szkolna", "Ogrodowa",
                                           "Lipowa", "Brzozowa", "Łąkowa", "Kwiatowa", "Spacerowa",
                                           "Wiśniowa", "Źródlana", "Żeromskiego", "Kościuszki", "Mickiewicza",
                                           "Słowackiego", "Piłsudskiego", "Długa", "Różana"};
const std::vector<std::string> kCommunes = {"Zielona Góra", "Brzeźno", "Świecie", "Gołdap", "Łańcut",
                                            "Sępólno", "Żnin", "Wąbrzeźno", "Kęty", "Środa"};
const std::vector<std::string> kSurnames = {"Kowalski", "Nowak", "Wiśniewski", "Wójcik", "Kowalczyk",
                                            "Kamiński", "Lewandowski", "Zieliński", "Szymański", "Woźniak",
                                            "Dąbrowski", "Kozłowski", "Jankowski", "Mazur", "Kwiatkowski",
                                            "Krawczyk", "Piotrowski", "Grabowski", "Nowakowski", "Pawłowski"};
const std::vector<std::string> kNames = {"Jan",    "Anna",       "Piotr",  "Katarzyna", "Paweł",    "Małgorzata",
                                         "Michał", "Agnieszka", "Łukasz", "Barbara",   "Grzegorz", "Zofia"};
const std::vector<std::string> kFunctions = {"mieszkalny", "gospodarczy", "usługowy", "przemysłowy", "biurowy",
                                             "handlowy",   "garaż",       "szkoła",   "kościół",     "magazyn"};

// A moment in the given year and quarter (0-3), whole seconds or with a fraction.
std::string Moment(int year, int quarter) {
    // Quarter 3 gives 3 * 3 + 1 = 10 plus 0 to 2, that is October to December.
    const int month = quarter * 3 + 1 + static_cast<int>(Random(3));
    // Stopping at 28 keeps the date valid in every month, February included.
    const int day = 1 + static_cast<int>(Random(28));
    char buf[64];
    // The quotes are part of the text, so the result is a finished SQL literal and must not be
    // quoted again. The fraction is printed without leading zeros: a draw of 57 comes out as
    // ".57".
    std::snprintf(buf, sizeof buf, "'%04d-%02d-%02d %02u:%02u:%02u.%u'", year, month, day, Random(24), Random(60),
                  Random(60), Random(4) == 0 ? Random(10000) : 0);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, so the one test refuses words, zero and negative
    // sizes before anything reaches standard output.
    if (argc != 2 || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: make_register BUILDINGS\n");
        return 2;
    }
    const int buildings = std::atoi(argv[1]);

    std::printf("SET NAMES UTF8;\nSET AUTODDL OFF;\n");
    // IDs start at 1 without gaps, which lets the rows below refer to an entry as 1 + Random(size)
    // and always meet an existing one.
    for (std::size_t i = 0; i < kTowns.size(); ++i)
        std::printf("INSERT INTO MIEJSCOWOSCI_DIC (ID, NAZ) VALUES (%zu, '%s');\n", i + 1, kTowns[i].c_str());
    for (std::size_t i = 0; i < kStreets.size(); ++i)
        std::printf("INSERT INTO ULICE_DIC (ID, NAZ) VALUES (%zu, '%s');\n", i + 1, kStreets[i].c_str());
    for (std::size_t i = 0; i < kCommunes.size(); ++i)
        std::printf("INSERT INTO GMINY_DIC (ID, GMN) VALUES (%zu, '%s');\n", i + 1, kCommunes[i].c_str());
    for (std::size_t i = 0; i < kFunctions.size(); ++i)
        std::printf("INSERT INTO BUD_FUZ_DIC (ID, NZS) VALUES (%zu, '%s');\n", i + 1, kFunctions[i].c_str());

    // The constant 10 keeps subjects available for the smallest size: 1 building has 10 subjects,
    // 1000 buildings have 510.
    const int subjects = buildings / 2 + 10;
    for (int s = 1; s <= subjects; ++s) {
        std::string name = kSurnames[Random(kSurnames.size())] + " " + kNames[Random(kNames.size())];
        // About one subject in 15 becomes a cooperative. The double quotes are ordinary characters
        // inside the single-quoted literal, and the number s keeps these names distinct.
        if (Random(15) == 0) name = "Spółdzielnia Mieszkaniowa \"" + kStreets[Random(kStreets.size())] + "\" nr " + std::to_string(s);
        std::printf("INSERT INTO PODMIOTY (ID_PDM, NAZWA) VALUES (%d, '%s');\n", s, name.c_str());
    }

    // These counters run on across buildings. row becomes the UID of each building version, and
    // address is the key that joins ADRESY to ADRESY_BUDYNKI.
    int row = 0;
    int address = 0;
    int premises = 0;
    for (int b = 1; b <= buildings; ++b) {
        // The registration unit and its shares.
        std::printf("INSERT INTO JEDN_REJ (ID, STI) VALUES (%d, %u);\n", b, Random(20) == 0 ? 2u : 0u);
        // One to three shares. The subjects are drawn independently, so the same subject can hold
        // two shares of one unit.
        const int shares = 1 + static_cast<int>(Random(3));
        for (int s = 0; s < shares; ++s)
            std::printf("INSERT INTO UDZIALY (ID_PODM, ID_JEDN, RODZAJ, STI) VALUES (%u, %d, %u, %u);\n",
                        1 + Random(subjects), b, Random(10) == 0 ? 1u : 0u, Random(10) == 0 ? 2u : Random(2));

        // Addresses: most buildings one, some two or none.
        const int addresses = Random(10) == 0 ? 0 : (Random(5) == 0 ? 2 : 1);
        // About 10% of the buildings skip this loop, 18% pass it twice and 72% once.
        for (int a = 0; a < addresses; ++a) {
            ++address;
            // Free text sets TAR to 0 and fills NAZ; otherwise TAR is 1 and NAZ is null. An
            // address without a town still gets its street and commune.
            const bool freeText = Random(8) == 0;
            const bool noTown = Random(6) == 0;
            // The temporary strings behind the c_str() pointers live until this statement ends, so
            // the pointers must not be kept in variables before the call.
            std::printf("INSERT INTO ADRESY (ID, TAR, NAZ, NRA, ID_MIEJ, ID_ULIC, ID_GMIN) VALUES "
                        "(%d, %d, %s, '%u', %s, %u, %u);\n",
                        address, freeText ? 0 : 1,
                        freeText ? ("'działka " + std::to_string(Random(300)) + "/" + std::to_string(1 + Random(9)) + "'").c_str() : "NULL",
                        1 + Random(120), noTown ? "NULL" : std::to_string(1 + Random(kTowns.size())).c_str(),
                        1 + Random(kStreets.size()), 1 + Random(kCommunes.size()));
            std::printf("INSERT INTO ADRESY_BUDYNKI (IDBUD, IDADR) VALUES (%d, %d);\n", b, address);
        }

        // Premises with 1 to 9 rooms, now and then none or some not counted.
        const int rooms = Random(6) == 0 ? 0 : 1 + static_cast<int>(Random(6));
        for (int p = 0; p < rooms; ++p) {
            ++premises;
            const uint32_t liz = 1 + Random(9);
            std::printf("INSERT INTO LOKALE (RBUD, LIZ, STATUS) VALUES (%d, %s, %u);\n", b,
                        Random(20) == 0 ? "NULL" : std::to_string(liz).c_str(), Random(12) == 0 ? 2u : Random(2));
        }

        // Versions: the first in 2024 (or before), later ones replacing it.
        const int versions = Random(10) < 6 ? 1 : (Random(3) == 0 ? 3 : 2);
        // Of the buildings, 60% get one version, about 27% two and 13% three. removed gives the
        // last version an end date too.
        const bool removed = Random(8) == 0;
        const int firstQuarter = static_cast<int>(Random(4));
        const int firstYear = Random(10) == 0 ? 2023 : 2024;
        std::string dtu = Moment(firstYear, firstQuarter);
        int year = firstYear;
        int quarter = firstQuarter;
        // Drawn once outside the loop, so all versions of a building agree on these two values.
        const uint32_t function = 1 + Random(kFunctions.size());
        const int idobr = 1 + static_cast<int>(Random(40));
        for (int v = 0; v < versions; ++v) {
            std::string dtw = "NULL";
            int nextYear = year;
            int nextQuarter = quarter + static_cast<int>(Random(3));
            // The step is at most 2 quarters, so one wrap is enough: quarter 2 plus 2 gives 4,
            // which becomes quarter 0 of the next year.
            if (nextQuarter > 3) {
                nextQuarter -= 4;
                ++nextYear;
            }
            std::string next = Moment(nextYear, nextQuarter);
            // Text comparison follows time here because the fields from year to second have fixed
            // widths. A draw within the same quarter can fall before dtu; it is then raised to
            // dtu, so no version ends before it starts.
            if (next <= dtu) next = dtu;
            // Each version ends at the moment the next one begins. Only the last version of a
            // building that is not removed keeps a null DTW.
            if (v + 1 < versions || removed) dtw = next;
            ++row;
            // Areas run from 0.01 to 400.00. One in four gets half a hundredth more, such as
            // 12.345, so that rounding to two places has work to do.
            const double area = (Random(40000) + 1) / 100.0 + (Random(4) == 0 ? 0.005 : 0.0);
            // ID and RBB stay the same in all versions, even when a later DTU falls in the next
            // year; UID and RJDR tell the versions apart.
            std::printf("INSERT INTO BUDYNKI (ID, IDB, FUZ, RBB, PEW, DTW, DTU, IDOBR, UID, SIDB, RJDR, STATUS, OPIS) "
                        "VALUES (%d, '%d', %u, %d, %.3f, %s, %s, %d, %d, 'B%d/%d', %d, 0, 'wersja %d');\n",
                        b, b, function, firstYear, area, dtw.c_str(), dtu.c_str(), idobr, row, b, v + 1, b, v + 1);
            dtu = next;
            year = nextYear;
            quarter = nextQuarter;
        }
        // Committing in batches keeps a large load from being one huge transaction. The first
        // batch also holds the dictionaries and subjects.
        if (b % 2000 == 0) std::printf("COMMIT;\n");
    }
    // Commits the remainder; below 2000 buildings this is the only commit.
    std::printf("COMMIT;\n");
    return 0;
}
