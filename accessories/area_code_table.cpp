/*
 * Keeps a fixed list of North American places with their telephone area codes and turns it into
 * forms that can be browsed or searched. The groups refer to the list by one-based entry number,
 * so the two arrays must be edited together. The build functions hand out fresh copies, the
 * entries with each location brought to one width, and the search works on such a copy. Search
 * results are entry numbers counted in the same way as the groups, so in both cases a caller
 * subtracts one before indexing.
 */
#include "accessories/area_code_table.h"

#include "codes/ascii_case.h"

// Stored order matters: the groups below are ranges of these entry numbers.
constexpr std::array<AreaCodeRecord, kAreaCodeCount> kAreaCodeData{{
    {"ALABAMA (Birmingham, Mobile, Huntsville)", "205"},
    {"ALASKA (Fairbanks, Anchorage)", "907"},
    {"ALBERTA (Edmonton, Calgary)", "403"},
    {"ARIZONA (Phoenix, Tucson, Mesa)", "602"},
    {"ARKANSAS (Little Rock, Fort Smith)", "501"},
    {"BERMUDA", "809"},
    {"BRITISH COLUMBIA (Vancouver)", "604"},
    {"CALIFORNIA (Anaheim)", "714"},
    {"CALIFORNIA (Bakersfield, Santa Barbara)", "805"},
    {"CALIFORNIA (Beverly Hills, Long Beach)", "310"},
    {"CALIFORNIA (Burbank)", "818"},
    {"CALIFORNIA (Corona)", "909"},
    {"CALIFORNIA (Fresno)", "209"},
    {"CALIFORNIA (Los Angeles)", "213"},
    {"CALIFORNIA (Oakland)", "510"},
    {"CALIFORNIA (Sacramento)", "916"},
    {"CALIFORNIA (San Diego)", "619"},
    {"CALIFORNIA (San Francisco)", "415"},
    {"CALIFORNIA (San Jose)", "408"},
    {"CALIFORNIA (Santa Rosa)", "707"},
    {"CARIBBEAN ISLANDS", "809"},
    {"COLORADO (Aspen, Aurora, Denver)", "303"},
    {"COLORADO (Colorado Springs, Pueblo)", "719"},
    {"CONNECTICUT (Bridgeport, Hartford)", "203"},
    {"DELAWARE (Wilmington)", "302"},
    {"FLORIDA (Daytona, Jacksonville,Tallahassee)", "904"},
    {"FLORIDA (Fort Lauderdale, Key West, Miami)", "305"},
    {"FLORIDA (Fort Myers, Tampa, St Petersburg)", "813"},
    {"FLORIDA (Palm Beach, Orlando)", "407"},
    {"GEORGIA (Athens)", "706"},
    {"GEORGIA (Atlanta, Columbus)", "404"},
    {"GEORGIA (Macon, Savannah)", "912"},
    {"HAWAII (Honolulu, Hilo)", "808"},
    {"IDAHO (Boise)", "208"},
    {"ILLINOIS (Alton, Mt Vernon)", "618"},
    {"ILLINOIS (Aurora, Elgin, Waukegan)", "708"},
    {"ILLINOIS (Bloomington, Peoria)", "309"},
    {"ILLINOIS (Champaign, Springfield)", "217"},
    {"ILLINOIS (Chicago)", "312"},
    {"ILLINOIS (La Salle, Rockford)", "815"},
    {"INDIANA (Bloomington, Evansville,Vincennes)", "812"},
    {"INDIANA (Gary, Hammond, South Bend)", "219"},
    {"INDIANA (Indianapolis, Kokomo)", "317"},
    {"IOWA (Ames, Des Moines)", "515"},
    {"IOWA (Burlington, Davenport,Dubuque,Keokuk)", "319"},
    {"IOWA (Council Bluffs, Sioux City)", "712"},
    {"KANSAS (Emporia, Wichita)", "316"},
    {"KANSAS (Kansas City, Salina, Topeka)", "913"},
    {"KENTUCKY (Middletown, Louisville)", "502"},
    {"KENTUCKY (Inez, Covington, Lexington)", "606"},
    {"LOUISIANA (Baton Rouge, New Orleans)", "504"},
    {"LOUISIANA (Lafayette, Shreveport)", "318"},
    {"MAINE (Portland, Lewiston, Bangor)", "207"},
    {"MANITOBA (Winnipeg)", "204"},
    {"MARYLAND (Baltimore)", "410"},
    {"MARYLAND (Rockville)", "301"},
    {"MASSACHUSETTS (Amherst, Springfield)", "413"},
    {"MASSACHUSETTS (Boston)", "617"},
    {"MASSACHUSETTS (Cape Cod, Lowell, Worcester)", "508"},
    {"MICHIGAN (Ann Arbor, Detroit, Flint)", "313"},
    {"MICHIGAN (Battle Creek, Grand Rapids)", "616"},
    {"MICHIGAN (Escanaba)", "906"},
    {"MICHIGAN (Jackson, Lansing, Saginaw)", "517"},
    {"MINNESOTA (Duluth)", "218"},
    {"MINNESOTA (Minneapolis, St Paul,Minnetonka)", "612"},
    {"MINNESOTA (Rochester)", "507"},
    {"MISSISSIPPI (Jackson, Biloxi)", "601"},
    {"MISSOURI (Jefferson City, St Louis)", "314"},
    {"MISSOURI (Joplin, Springfield)", "417"},
    {"MISSOURI (Kansas City, St Joseph)", "816"},
    {"MONTANA (Billings, Great Falls)", "406"},
    {"NEBRASKA (Grand Island, North Platte)", "308"},
    {"NEBRASKA (Lincoln, Omaha)", "402"},
    {"NEVADA (Las Vegas, Reno)", "702"},
    {"NEW BRUNSWICK (St John)", "506"},
    {"NEW HAMPSHIRE (Manchester, Nashua)", "603"},
    {"NEW JERSEY (Atlantic City, Trenton)", "609"},
    {"NEW JERSEY (Belvidere)", "908"},
    {"NEW JERSEY (Jersey City, Newark)", "201"},
    {"NEW MEXICO (Albuquerque, Santa Fe)", "505"},
    {"NEW YORK (Albany, Schenectady)", "518"},
    {"NEW YORK (Binghamton, Elmira)", "607"},
    {"NEW YORK (Buffalo, Rochester)", "716"},
    {"NEW YORK (Hempstead)", "516"},
    {"NEW YORK (Mt Vernon, Poughkeepsie)", "914"},
    {"NEW YORK (NYC: Bronx, Brooklyn, Queens)", "718"},
    {"NEW YORK (NYC: Staten Island)", "718"},
    {"NEW YORK (NYC: Manhattan)", "212"},
    {"NEW YORK (Syracuse, Utica)", "315"},
    {"NEWFOUNDLAND (St Johns)", "709"},
    {"NORTH CAROLINA (Asheville, Charlotte)", "704"},
    {"NORTH CAROLINA (Raleigh, Winston-Salem)", "919"},
    {"NORTH DAKOTA (Fargo, Bismarck)", "701"},
    {"NORTHWEST TERRITORIES (Yellowknife)", "403"},
    {"NOVA SCOTIA (Halifax)", "902"},
    {"OHIO (Akron, Cleveland, Youngstown)", "216"},
    {"OHIO (Cincinnati, Dayton)", "513"},
    {"OHIO (Columbus, Steubenville)", "614"},
    {"OHIO (Sandusky, Toledo)", "419"},
    {"OKLAHOMA (Lawton, Oklahoma City)", "405"},
    {"OKLAHOMA (Muskogee, Tulsa)", "918"},
    {"ONTARIO (Fort William, Thunder Bay)", "807"},
    {"ONTARIO (Hamilton, Toronto)", "416"},
    {"ONTARIO (Kitchener, Windsor, London)", "519"},
    {"ONTARIO (North Bay, Sault St Marie)", "705"},
    {"ONTARIO (Ottawa)", "613"},
    {"OREGON (Portland, Eugene, Salem)", "503"},
    {"PENNSYLVANIA (Allentown, Philadelphia)", "215"},
    {"PENNSYLVANIA (Altoona, Erie)", "814"},
    {"PENNSYLVANIA (Harrisburg, Scranton)", "717"},
    {"PENNSYLVANIA (Pittsburgh)", "412"},
    {"PRINCE EDWARD ISLAND (Charlottetown)", "902"},
    {"PUERTO RICO (San Juan, Bayamon)", "809"},
    {"QUEBEC (Montreal)", "514"},
    {"QUEBEC (Quebec City)", "418"},
    {"QUEBEC (Sherbrooke)", "819"},
    {"RHODE ISLAND (Providence)", "401"},
    {"SASKATCHEWAN (Regina)", "306"},
    {"SOUTH CAROLINA (Columbia, Charleston)", "803"},
    {"SOUTH DAKOTA (Sioux Falls, Rapid City)", "605"},
    {"TENNESSEE (Knoxville, Nashville)", "615"},
    {"TENNESSEE (Dyersburg, Jackson, Memphis)", "901"},
    {"TEXAS (Abilene, El Paso, San Angelo)", "915"},
    {"TEXAS (Amarillo, Lubbock)", "806"},
    {"TEXAS (Arlington, Fort Worth, Waco)", "817"},
    {"TEXAS (Austin, San Antonio, Corpus Christi)", "512"},
    {"TEXAS (Dallas)", "214"},
    {"TEXAS (Galveston)", "409"},
    {"TEXAS (Houston)", "713"},
    {"UTAH (Salt Lake City, Provo)", "801"},
    {"VERMONT (Burlington)", "802"},
    {"VIRGINIA (Alexandria, Arlington, Roanoke)", "703"},
    {"VIRGINIA (Norfolk, Richmond,Virginia Beach)", "804"},
    {"VIRGIN ISLANDS (Charlotte Amalie)", "809"},
    {"WASHINGTON (Seattle, Tacoma, Vancouver)", "206"},
    {"WASHINGTON (Spokane, Yakima)", "509"},
    {"WASHINGTON D.C.", "202"},
    {"WEST VIRGINIA (Charleston, Huntington)", "304"},
    {"WISCONSIN (Ashland, Eau Claire, Wausau)", "715"},
    {"WISCONSIN (Green Bay, Milwaukee)", "414"},
    {"WISCONSIN (La Crosse, Madison)", "608"},
    {"WYOMING (Casper, Cheyenne)", "307"},
    {"YUKON (Whitehorse)", "403"},
}};

// The pairs run on without gap or overlap from 1 to 143. A row added to the list moves the entries
// behind it up by one, so the pairs behind it must move too. California is the widest group: {8,
// 20} holds 20 - 8 + 1 = 13 entries, just as many as the finder has list rows. One pair too few
// for kAreaCodeGroupCount would still compile and leave {0, 0} at the end, which points at no
// entry.
constexpr std::array<AreaCodeGroup, kAreaCodeGroupCount> kAreaCodeGroupData{{
    {1, 1},     {2, 2},     {3, 3},     {4, 4},     {5, 5},     {6, 6},     {7, 7},     {8, 20},
    {21, 21},   {22, 23},   {24, 24},   {25, 25},   {26, 29},   {30, 32},   {33, 33},   {34, 34},
    {35, 40},   {41, 43},   {44, 46},   {47, 48},   {49, 50},   {51, 52},   {53, 53},   {54, 54},
    {55, 56},   {57, 59},   {60, 63},   {64, 66},   {67, 67},   {68, 70},   {71, 71},   {72, 73},
    {74, 74},   {75, 75},   {76, 76},   {77, 79},   {80, 80},   {81, 89},   {90, 90},   {91, 92},
    {93, 93},   {94, 94},   {95, 95},   {96, 99},   {100, 101}, {102, 106}, {107, 107}, {108, 111},
    {112, 112}, {113, 113}, {114, 116}, {117, 117}, {118, 118}, {119, 119}, {120, 120}, {121, 122},
    {123, 129}, {130, 130}, {131, 131}, {132, 133}, {134, 134}, {135, 136}, {137, 137}, {138, 138},
    {139, 141}, {142, 142}, {143, 143},
}};

// Copies the records in stored order, so position i holds entry number i + 1 and the group ranges
// stay valid for the copy.
std::vector<AreaCodeEntry> BuildAreaCodeTable() {
  std::vector<AreaCodeEntry> table;
  table.reserve(kAreaCodeData.size());
  for (const AreaCodeRecord& r : kAreaCodeData) {
    // substr accepts a length beyond the end, so shorter names pass unchanged and only a location
    // over 43 characters is cut.
    std::string location(r.location.substr(0, kLocationWidth));
    // Fills the field with blanks: "BERMUDA" has 7 characters and gets 36 more. The fixed width
    // puts the code at the same offset in every search key.
    location.resize(kLocationWidth, ' ');
    table.push_back({location, std::string(r.code)});
  }
  return table;
}

std::vector<AreaCodeGroup> BuildAreaCodeGroups() {
  // The braces pick the iterator-pair constructor, because an iterator can't be turned into an
  // AreaCodeGroup.
  return {kAreaCodeGroupData.begin(), kAreaCodeGroupData.end()};
}

// The result is a view into the caller's characters, so the text passed in must outlive it.
std::string_view PlaceOf(std::string_view location) {
  // Blank and parenthesis are looked for together, so a blank inside a name doesn't end it: "NEW
  // YORK (Syracuse, Utica)" gives "NEW YORK".
  std::size_t open = location.find(" (");
  // Nothing is trimmed when there is no parenthesis: "WASHINGTON D.C." stays whole, and a padded
  // location keeps its trailing blanks.
  return open == std::string_view::npos ? location : location.substr(0, open);
}

// The text must already be in capitals, because only the location side is raised here. "403" gives
// 3, 94 and 143, as three places share that code.
std::vector<int> SearchAreaCodes(const std::vector<AreaCodeEntry>& table, std::string_view text,
                                 std::size_t limit) {
  std::vector<int> found;
  // The limit is tested before each entry, so the scan stops once enough are found, later matches
  // are dropped without notice, and a limit of 0 gives an empty list.
  for (std::size_t i = 0; i < table.size() && found.size() < limit; ++i) {
    // Joining name and code lets one find serve both kinds of query. Where a location fills all 43
    // characters a match can run across the seam: ")904" finds the Florida entry with Daytona.
    std::string key = AsciiUpper(table[i].location) + table[i].code;
    // An empty text is found at the start of every key, so it would return the first entries up to
    // the limit.
    if (key.find(text) != std::string::npos) found.push_back(static_cast<int>(i) + 1);
  }
  return found;
}
