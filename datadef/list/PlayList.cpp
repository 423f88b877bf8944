/*
 * Holds what a play list or radio list adds to the common list node, and copies, saves and loads
 * it. The base's SaveToXml and LoadFromXml reach ChildSave and ChildLoad, which pass the node on
 * to the radio record's pair, so their attributes share one element. The playing item is kept both
 * in the list and in a process-wide table under one mutex, so that either side can be cleared when
 * the other goes. Constructors run Init first, because it zeroes ids that are filled in
 * afterwards.
 */
#include "datadef/list/PlayList.h"

#include "datadef/host/platform/NoDestructorImpl.h"

#include "datadef/host/qzlib/DateTime.h"
#include "datadef/host/qzlib/StringUtility.h"
#include "datadef/host/qzlib/Xml.h"
#include "datadef/song/PlaySongInfo.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

const uint32_t kDefaultRadioType = 5;

// Temporary ids: the first play list of the process gets 2.
std::atomic<uint32_t> g_tempIdCounter{1};

uint32_t NextTempId()
{
    // fetch_add returns the value before the addition, hence the + 1: the first call reads 1 and
    // returns 2. Being atomic, it gives lists built on different threads different ids.
    return g_tempIdCounter.fetch_add(1) + 1;
}

std::once_flag g_playTimeOnce;

// Song -> the play lists whose playing item it is. Play lists are destroyed
// on threads nobody joins (a deleted tree): never destroyed.
struct Playing {
    std::mutex lock;
    // A multimap, since several lists can have the same song as their playing item. A list with a
    // non-null playingItem has one entry here, and both change under the same lock.
    std::unordered_multimap<const CSongInfoBase*, CPlayList*> items;  // guarded by lock
};
Playing& ThePlaying() {
    static QzPlatform::NoDestructor<Playing> playing;
    return *playing;
}

void EraseEntry(const CSongInfoBase* song, CPlayList* list)
{
    // The caller must already hold the lock, as std::mutex cannot be taken twice by one thread.
    // Only this list's entry goes; other lists playing the same song keep theirs.
    auto range = ThePlaying().items.equal_range(song);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == list) {
            ThePlaying().items.erase(it);
            return;
        }
    }
}

}  // namespace

std::string CPlayList::strCurrentPlayTime;

// ---------------------------------------------------------------------------

tagMusicRadioParam::tagMusicRadioParam()
{
    Reset();
}

void tagMusicRadioParam::Reset()
{
    radioId.clear();
    radioName.clear();
    pictureNp.clear();
    radioPicture.clear();
    updateTime.clear();
    type = static_cast<MUSIC_RADIO_TYPE>(kDefaultRadioType);
    playTime.clear();
    recommend = false;
    listenPersonNum = 0;
    lastestSong = false;
    fmPath.clear();
    currentOffset = "0";
    lastPlayTime.clear();
    radioScenePic.clear();
    playFre = 0;
    radioPicBlur.clear();
    radioHide = false;
    secRadioShow = false;
}

// ---------------------------------------------------------------------------

CPlayList::CPlayList()
{
    Init();
    // Must follow Init, which sets both temporary ids to 0.
    tempId = NextTempId();
    listTempPid = static_cast<uint32_t>(std::rand());
}

CPlayList::CPlayList(const CPlayList& other) : CSongListBase(other)
{
    Init();
    CopyData(other);
}

CPlayList& CPlayList::operator=(const CPlayList& other)
{
    // Self-assignment must stop here: CopyData would clear the modified flags and hand out a new
    // temporary id.
    if (this != &other) {
        CSongListBase::CopyData(other);
        CopyData(other);
    }
    return *this;
}

CPlayList::~CPlayList()
{
    // Takes this list out of the table; a leftover entry would let ForgetPlayingSong write into a
    // destroyed list.
    SetPlayingItem(nullptr);
}

void CPlayList::SetPlayingItem(CSongInfoBase* song)
{
    std::lock_guard<std::mutex> lock(ThePlaying().lock);
    // The old entry goes before playingItem is overwritten, because the old song is the key to
    // find it by. Setting the same song again removes and re-adds its entry, so no duplicate
    // arises.
    if (playingItem)
        EraseEntry(playingItem, this);
    playingItem = song;
    if (song)
        ThePlaying().items.emplace(song, this);
}

void CPlayList::ForgetPlayingSong(const CSongInfoBase* song)
{
    std::lock_guard<std::mutex> lock(ThePlaying().lock);
    auto range = ThePlaying().items.equal_range(song);
    // Clears the members directly: SetPlayingItem would lock the mutex a second time and erase
    // entries from the range being walked.
    for (auto it = range.first; it != range.second; ++it)
        it->second->playingItem = nullptr;
    ThePlaying().items.erase(range.first, range.second);
}

bool CPlayList::IsPlayingItemOf(const CSongInfoBase* song, const CSongListBase* list)
{
    std::lock_guard<std::mutex> lock(ThePlaying().lock);
    auto range = ThePlaying().items.equal_range(song);
    for (auto it = range.first; it != range.second; ++it) {
        // Only addresses are compared; neither the song nor the list is read through its pointer.
        if (static_cast<const CSongListBase*>(it->second) == list)
            return true;
    }
    return false;
}

void CPlayList::Init()
{
    playing = 0;
    // Goes through the setter so that the table entry is removed too. In a constructor playingItem
    // is already null from its initializer, and nothing is erased.
    SetPlayingItem(nullptr);
    radioParam.Reset();
    uploading = 0;
    modify = 0;
    againModify = 0;
    pid = 0;
    tempId = 0;
    listTempPid = 0;
    version = 0;
    addCount = 0;
    turn = 0;
    zeroLocalTurn = 0;
    hidden = 1;
    lockCloudState = static_cast<Cloud_LockState>(0);
}

// The play state, the upload mark, the temporary pid, the hidden flag, the
// cloud lock and the dynamic properties belong to this object, not to the list
// it copies.
void CPlayList::CopyData(const CPlayList& other)
{
    picture = other.picture;
    if (this != &other)
        id = other.id;
    radioParam = other.radioParam;
    pid = other.pid;
    version = other.version;
    listSongCount = other.listSongCount;
    maxSongsSerialNum = other.maxSongsSerialNum;
    turn = other.turn;
    zeroLocalTurn = other.zeroLocalTurn;
    modify = 0;
    againModify = 0;
    addCount = 0;
    // Assignment ends here as well, so its target changes its temporary id.
    tempId = NextTempId();
}

CSongListBase* CPlayList::Clone()
{
    return new CPlayList(*this);
}

CSongInfoBase* CPlayList::CreateSongInfo()
{
    return new CPlaySongInfo;
}

CSongListBase* CPlayList::CreateSongList()
{
    return new CPlayList;
}

void CPlayList::OnLoadSongInfoException()
{
    // ChildSave leaves out a version of 0, so a save in this state writes no "v".
    version = 0;
}

bool CPlayList::IsHidden()
{
    // listSongCount is the recorded number, not the size of the loaded songs; LoadFromXml sets it
    // to -1 when it reads no count. With the flag clear, 12 gives false, while 0 or -1 gives true.
    return hidden != 0 || listSongCount <= 0;
}

int CPlayList::IsSafe()
{
    std::vector<CSongInfoBase*>* songs = GetSongInfoVector();
    return songs && !songs->empty() ? 1 : 0;
}

// ---------------------------------------------------------------------------

std::string CPlayList::GetDynamicProperty(const char* key)
{
    if (key == nullptr)
        return std::string();
    // Uses find, not operator[], so asking for an unknown key adds no empty entry.
    auto it = dynamicProperties.find(key);
    return it == dynamicProperties.end() ? std::string() : it->second;
}

void CPlayList::SetDynamicProperty(const char* key, const char* value)
{
    if (key == nullptr || value == nullptr)
        return;
    dynamicProperties[key] = value;
}

// ---------------------------------------------------------------------------

std::string* CPlayList::PictureSlot(int slot)
{
    // The pointer leads into radioParam itself, so writing through it changes the record that
    // ChildSaveRadioParam saves.
    switch (slot) {
    case 0: return &radioParam.pictureNp;
    case 1: return &radioParam.radioPicture;
    case 2: return &radioParam.radioScenePic;
    case 3: return &radioParam.radioPicBlur;
    default: return nullptr;
    }
}

void CPlayList::SetPicPath(int slot, std::string path)
{
    std::string* field = PictureSlot(slot);
    // An empty slot is treated as if it held the new path: if "P" splits into one part, the slot
    // becomes "P&&P" and the path also stands in as web address. A slot "W" or "W&&Old" becomes
    // "W&&P". Other part counts leave the slot unchanged.
    const std::string current = field && !field->empty() ? *field : path;
    std::vector<std::string> parts;
    const int n = QzLib::StringUtility::TokenizeEx(current, "&&", parts);
    if (field && (n == 1 || n == 2))
        *field = parts[0] + "&&" + path;
}

std::string CPlayList::GetPicPath(int slot)
{
    std::string* field = PictureSlot(slot);
    if (!field)
        return std::string();
    std::vector<std::string> parts;
    // Only a count of two means there is a local path: "W&&P" gives "P", "W" alone gives an empty
    // text.
    if (QzLib::StringUtility::TokenizeEx(*field, "&&", parts) == 2)
        return parts[1];
    return std::string();
}

void CPlayList::SetHttpPicturePath(int slot, const std::string& url)
{
    if (std::string* field = PictureSlot(slot))
        *field = url;
}

std::string CPlayList::GetHttpPicturePath(int slot)
{
    std::string* field = PictureSlot(slot);
    if (!field || field->empty())
        return std::string();
    std::vector<std::string> parts;
    // Must come before parts[0], which may not be read from an empty vector. "W" and "W&&P" both
    // give "W".
    if (QzLib::StringUtility::TokenizeEx(*field, "&&", parts) == 0)
        return std::string();
    return parts[0];
}

// ---------------------------------------------------------------------------

void CPlayList::ChildSave(QzLib::Xml::XmlNode& node)
{
    CSongListBase::ChildSave(node);

    if (!picture.empty())
        node.SetAttr("p", picture);
    if (!id.empty())
        node.SetAttr("id", id);
    if (pid != 0)
        node.SetAttr("pid", pid);
    if (version != 0)
        node.SetAttr("v", version);
    // Both flags fold into one attribute. ChildLoad reads it into modify alone, so a list saved
    // with only againModify set comes back as modified.
    if (modify != 0 || againModify != 0)
        node.SetAttr("m", 1);
    // The temporary pid is saved only while the list has no pid; once pid is set, "pid" is written
    // and "strtemppid" is dropped.
    if (pid == 0 && listTempPid != 0)
        node.SetAttr("strtemppid", listTempPid);

    // Runs for plain play lists too, so they also carry the radio attributes that are written
    // without a check.
    ChildSaveRadioParam(node);
}

void CPlayList::ChildLoad(QzLib::Xml::XmlNode& node)
{
    CSongListBase::ChildLoad(node);

    node.GetAttr("p", picture);
    node.GetAttr("id", id);
    node.GetAttr("pid", pid);
    node.GetAttr("m", modify);
    node.GetAttr("v", version);
    node.GetAttr("strtemppid", listTempPid);

    ChildLoadRadioParam(node);
}

void CPlayList::ChildSaveRadioParam(QzLib::Xml::XmlNode& node)
{
    const tagMusicRadioParam& r = radioParam;
    auto setIfAny = [&node](const char* name, const std::string& value) {
        if (!value.empty())
            node.SetAttr(name, value);
    };
    // These names must differ from those SaveToXml and ChildSave put on the same element: "name"
    // is the radio's, "n" the list's.
    setIfAny("rid", r.radioId);
    setIfAny("name", r.radioName);
    setIfAny("ut", r.updateTime);
    node.SetAttr("t", static_cast<uint32_t>(r.type));
    setIfAny("pt", r.playTime);
    setIfAny("np", r.pictureNp);
    setIfAny("pp", r.radioPicture);
    setIfAny("lt", r.lastTime);
    setIfAny("fm", r.fmPath);
    setIfAny("RadioPicUrl", r.radioScenePic);
    node.SetAttr("pn", r.listenPersonNum);
    node.SetAttr("r", r.recommend);
    node.SetAttr("offset", r.currentOffset);
    node.SetAttr("lpt", r.lastPlayTime);
    node.SetAttr("playfre", r.playFre);
    node.SetAttr("RadioPicBlur", r.radioPicBlur);
    node.SetAttr("radiohide", r.radioHide);
    node.SetAttr("showsecradio", r.secRadioShow);
}

void CPlayList::ChildLoadRadioParam(QzLib::Xml::XmlNode& node)
{
    tagMusicRadioParam& r = radioParam;
    node.GetAttr("rid", r.radioId);
    node.GetAttr("name", r.radioName);
    node.GetAttr("ut", r.updateTime);
    node.GetAttr("pt", r.playTime);
    node.GetAttr("np", r.pictureNp);
    node.GetAttr("pp", r.radioPicture);
    node.GetAttr("lt", r.lastTime);
    node.GetAttr("fm", r.fmPath);
    node.GetAttr("RadioPicUrl", r.radioScenePic);
    node.GetAttr("RadioPicBlur", r.radioPicBlur);

    // Starts from 0, not from the 5 that Reset sets or the value the record held.
    uint32_t type = 0;
    node.GetAttr("t", type);
    r.type = static_cast<MUSIC_RADIO_TYPE>(type);
    node.GetAttr("r", r.recommend);
    node.GetAttr("radiohide", r.radioHide);
    node.GetAttr("showsecradio", r.secRadioShow);
    node.GetAttr("pn", r.listenPersonNum);
    node.GetAttr("playfre", r.playFre);

    // "lpt" is not read back: the list counts as played on the day of the
    // first read of this process.
    std::call_once(g_playTimeOnce, [] {
        QzLib::Time::DateTime now;
        // The day takes the low 8 bits and the month the bits above: day 15 of month 3 gives 15 +
        // 256 * 3 = 783. A day stays below 256, so the two never overlap.
        strCurrentPlayTime = std::to_string(static_cast<unsigned>(now.GetDay()) +
                                            256u * static_cast<unsigned>(now.GetMonth()));
    });
    // Replaces what the record held, so a later save of the unchanged record writes this day code
    // as "lpt".
    r.lastPlayTime = strCurrentPlayTime;
    node.GetAttr("offset", r.currentOffset);
}
