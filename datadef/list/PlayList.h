#pragma once

// The list node of play lists and radio lists: play state, the host's ids and
// flags for the list, in-memory dynamic properties and the radio record.

#include "datadef/QzExport.h"
#include "datadef/list/SongListBase.h"

#include <cstdint>
#include <map>
#include <string>

class CSongInfoBase;

// Values are the host's; the library only stores and saves them.
enum Cloud_LockState : uint32_t {};
enum MUSIC_RADIO_TYPE : uint32_t {};

// The radio record of a radio list: plain values the host keeps (texts GBK,
// times as the service's texts), saved as attributes of the list's element
// (the XML name follows each field). Copied member by member.
struct QZDATADEF_API tagMusicRadioParam {
    std::string radioId;         // "rid"
    std::string radioName;       // "name"
    std::string pictureNp;       // picture slot 0
    std::string radioPicture;    // picture slot 1
    std::string updateTime;      // "ut"
    std::string lastTime;        // "lt"; kept by Reset
    MUSIC_RADIO_TYPE type;       // "t"; 5 after Reset
    std::string playTime;        // "pt"
    bool recommend;              // "r"
    uint32_t listenPersonNum;    // "pn": listeners
    bool lastestSong;            // not saved
    std::string fmPath;          // "fm"
    std::string currentOffset;   // "offset"; "0" after Reset
    std::string lastPlayTime;    // "lpt"
    std::string radioScenePic;   // picture slot 2
    int playFre;                 // "playfre": play frequency
    std::string radioPicBlur;    // picture slot 3
    bool radioHide;              // "radiohide"
    bool secRadioShow;           // "showsecradio"

    // Empty texts, then Reset.
    tagMusicRadioParam();
    // Every field to its default except lastTime, which is kept.
    void Reset();
};

// The list node of play lists and radio lists (its songs are CPlaySongInfo).
// Threads as CSongListBase. The plain accessors return what their setters
// stored, with no check; the XML attribute each field is saved as follows it
// where it has one.
class QZDATADEF_API CPlayList : public CSongListBase {
public:
    // Day code (day + 256 * month) of the first play-list read of the process.
    static std::string strCurrentPlayTime;

    // A new play list: the defaults (hidden, not playing, radio record reset),
    // the next process-wide temporary id and a random temporary pid.
    CPlayList();
    // A deep copy (see CSongListBase) with this kind's picture, id, radio
    // record, pid, version, turns and serial counter; it gets a new temporary
    // id, is not modified and not playing, and has no dynamic properties.
    ///@{
    CPlayList(const CPlayList& other);
    CPlayList& operator=(const CPlayList& other);
    ///@}
    ~CPlayList() override;
    using CSongListBase::operator=;

    // A new CPlayList copied from this one; the caller owns it.
    CSongListBase* Clone() override;
    // A new CPlaySongInfo; the caller owns it.
    CSongInfoBase* CreateSongInfo() override;
    // A new CPlayList; the caller owns it.
    CSongListBase* CreateSongList() override;
    // The base's properties, then this kind's attributes ("p", "id", "pid",
    // "m", "v", ... and the radio record).
    ///@{
    void ChildLoad(QzLib::Xml::XmlNode& node) override;
    void ChildSave(QzLib::Xml::XmlNode& node) override;
    ///@}
    // The songs could not be read: the version becomes 0.
    void OnLoadSongInfoException() override;

    // Puts this kind's fields back to their defaults (the temporary ids to 0,
    // the playing item to none).
    void Init();

    ///@{
    // Cloud lock state (the host's values).
    Cloud_LockState LockCloudState() const { return lockCloudState; }
    void SetLockCloudState(Cloud_LockState s) { lockCloudState = s; }
    ///@}
    ///@{
    // The list is being played (flag).
    int IsPlaying() const { return playing; }
    void SetPlaying(int p) { playing = p; }
    ///@}
    ///@{
    // The song being played; not owned (as a rule one of the list's songs),
    // null for none. A CPlaySongInfo that is destroyed stops being any list's
    // playing item; a song of another kind must be unset before it goes.
    CSongInfoBase* GetPlayingItem() const { return playingItem; }
    void SetPlayingItem(CSongInfoBase* song);
    ///@}
    ///@{
    // The host's id of the list ("id") and its picture ("p").
    std::string GetId() const { return id; }
    void SetId(const std::string& s) { id = s; }
    std::string GetPicture() const { return picture; }
    void SetPicture(const std::string& s) { picture = s; }
    ///@}

    // The radio record, as a copy; the accessors below reach its fields.
    ///@{
    tagMusicRadioParam GetMusicRadioParam() const { return radioParam; }
    void SetMusicRadioParam(tagMusicRadioParam p) { radioParam = p; }
    std::string GetRadioId() const { return radioParam.radioId; }
    void SetRadioId(const std::string& s) { radioParam.radioId = s; }
    std::string GetRadioName() const { return radioParam.radioName; }
    void SetRadioName(const std::string& s) { radioParam.radioName = s; }
    std::string GetRadioPicture() const { return radioParam.radioPicture; }
    void SetRadioPicture(const std::string& s) { radioParam.radioPicture = s; }
    std::string GetUpdateTime() const { return radioParam.updateTime; }
    void SetUpdateTime(const std::string& s) { radioParam.updateTime = s; }
    std::string GetLastTime() const { return radioParam.lastTime; }
    void SetLastTime(const std::string& s) { radioParam.lastTime = s; }
    MUSIC_RADIO_TYPE GetType() const { return radioParam.type; }
    void SetType(MUSIC_RADIO_TYPE t) { radioParam.type = t; }
    std::string GetPlayTime() const { return radioParam.playTime; }
    void SetPlayTime(const std::string& s) { radioParam.playTime = s; }
    int GetRecommend() const { return radioParam.recommend ? 1 : 0; }
    void SetRecommend(int r) { radioParam.recommend = r != 0; }
    uint32_t GetListenPersonNum() const { return radioParam.listenPersonNum; }
    void SetListenPersonNum(uint32_t n) { radioParam.listenPersonNum = n; }
    bool IsLastestSong() const { return radioParam.lastestSong; }
    void SetLastestSong(bool b) { radioParam.lastestSong = b; }
    std::string GetFmPath() const { return radioParam.fmPath; }
    void SetFmPath(const std::string& s) { radioParam.fmPath = s; }
    std::string GetCurrentOffset() const { return radioParam.currentOffset; }
    void SetCurrentOffset(const std::string& s) { radioParam.currentOffset = s; }
    std::string GetRadioScenePic() const { return radioParam.radioScenePic; }
    void SetRadioScenePic(const std::string& s) { radioParam.radioScenePic = s; }
    int GetPlayFre() const { return radioParam.playFre; }
    void SetPlayFre(int f) { radioParam.playFre = f; }
    bool GetRadioHide() const { return radioParam.radioHide; }
    void SetRadioHide(bool b) { radioParam.radioHide = b; }
    bool GetSecRadioShow() const { return radioParam.secRadioShow; }
    void SetSecRadioShow(bool b) { radioParam.secRadioShow = b; }
    ///@}

    ///@{
    // The host's flags: uploading, modified ("m"), modified again.
    bool IsUploading() const { return uploading != 0; }
    void SetUploading(bool b) { uploading = b ? 1 : 0; }
    bool IsModify() const { return modify != 0; }
    void SetModify(bool b) { modify = b ? 1 : 0; }
    bool IsAgainModify() const { return againModify != 0; }
    void SetAgainModify(bool b) { againModify = b ? 1 : 0; }
    ///@}
    ///@{
    // The host's pid of the list ("pid").
    uint32_t GetPID() const { return pid; }
    void SetPID(uint32_t p) { pid = p; }
    ///@}
    // A temporary id, unique in the process (a counter from 2 up); not saved.
    uint32_t GetTempID() const { return tempId; }
    ///@{
    // A temporary pid ("strtemppid"; random for a new list).
    uint32_t GetListTempPid() const { return listTempPid; }
    void SetListTempPid(uint32_t p) { listTempPid = p; }
    ///@}
    ///@{
    // The list's version ("v"); 0 after its songs could not be read.
    uint32_t GetVersion() const { return version; }
    void SetVersion(uint32_t v) { version = v; }
    ///@}
    ///@{
    // A counter for the host: IncrementAddCount adds 1.
    uint32_t GetAddCount() const { return addCount; }
    void IncrementAddCount() { ++addCount; }
    ///@}
    ///@{
    // The hidden flag itself (set for a new list).
    bool GetHiddenVal() const { return hidden != 0; }
    void SetHidden(bool b) { hidden = b ? 1 : 0; }
    ///@}
    // Hidden by its flag, or because the main file recorded no songs for it.
    bool IsHidden();
    ///@{
    // Turn counters kept for the host.
    uint32_t GetTurn() const { return turn; }
    void SetTurn(uint32_t t) { turn = t; }
    uint32_t GetZeroLocalTurn() const { return zeroLocalTurn; }
    void SetZeroLocalTurn(uint32_t t) { zeroLocalTurn = t; }
    ///@}

    // Loads the songs on demand; 1 when the list holds at least one song.
    int IsSafe();

    // Properties kept in memory only: never saved, never copied. The getter
    // gives "" for none or a null key; the setter ignores a null key or value.
    ///@{
    std::string GetDynamicProperty(const char* key);
    void SetDynamicProperty(const char* key, const char* value);
    ///@}

    // Picture slots 0..3 hold "<web address>" or "<web address>&&<local path>".
    // Another slot number reads "" and changes nothing.
    // Sets the local path of `slot`, keeping its web address.
    void SetPicPath(int slot, std::string path);
    // The local path of `slot`; "" when it has none.
    std::string GetPicPath(int slot);
    // Sets the whole slot to `url` (a local path it held is dropped).
    void SetHttpPicturePath(int slot, const std::string& url);
    // The web address of `slot`; "" when empty.
    std::string GetHttpPicturePath(int slot);

    // Writes and reads the radio record as attributes of the list's element.
    ///@{
    void ChildSaveRadioParam(QzLib::Xml::XmlNode& node);
    void ChildLoadRadioParam(QzLib::Xml::XmlNode& node);
    ///@}

private:
    friend class CPlaySongInfo;

    void CopyData(const CPlayList& other);
    std::string* PictureSlot(int slot);

    // Every play list's playing item is also kept in a process-wide table, so
    // that a song can learn whether it is playing, and take itself out of its
    // lists when destroyed, without going through its owning-list pointer (a
    // removed song keeps that pointer, and its list may be gone).
    static void ForgetPlayingSong(const CSongInfoBase* song);
    static bool IsPlayingItemOf(const CSongInfoBase* song, const CSongListBase* list);

    Cloud_LockState lockCloudState = static_cast<Cloud_LockState>(0);
    int playing = 0;
    CSongInfoBase* playingItem = nullptr;
    std::string id;
    std::string picture;
    tagMusicRadioParam radioParam;
    int uploading = 0;
    int modify = 0;
    int againModify = 0;
    uint32_t pid = 0;
    uint32_t tempId = 0;
    uint32_t listTempPid = 0;
    uint32_t version = 0;
    uint32_t addCount = 0;
    int hidden = 1;
    uint32_t turn = 0;
    uint32_t zeroLocalTurn = 0;
    std::map<std::string, std::string> dynamicProperties;
};
