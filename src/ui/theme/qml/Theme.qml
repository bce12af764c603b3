pragma Singleton
import QtQuick

// The look of the whole UI in one place: colours, sizes, fonts, the icon root
// and the small pure functions of timeline lane geometry. Every screen reads
// these tokens instead of writing the values itself; nothing here changes at
// run time.
QtObject {
    id: theme

    // ---- Backgrounds
    readonly property color bgPrimary: "#131416"
    readonly property color bgSecondary: "#101113"
    readonly property color bgPanel: "#1C1E21"
    readonly property color bgBlack: "#000000"

    // ---- Borders
    readonly property color borderPrimary: "#232529"
    readonly property color borderSecondary: "#232326"

    // ---- Accent and interactive
    readonly property color accent: "#006FFF"
    readonly property color accentHover: "#0060E0"
    readonly property color itemBg: "#1a1a1d"
    readonly property color tabSelectedBg: "#36373C"
    readonly property color btnBg: "#232326"
    readonly property color sliderTrackBg: "#3E434E"
    readonly property color textInputBorder: "#127A7B"
    readonly property color textInputSelection: "#4D09FDFF"
    readonly property color neutralChipBg: "#36373C"
    readonly property color neutralChipActiveBg: "#4E5057"
    readonly property color presetGridChipBg: "#30343C"
    readonly property color presetGridChipSelectedBorder: "#FFCC01"

    // ---- Home page
    readonly property color homeSidebarBg: "#17191D"
    readonly property color homeAccentBlue: "#00B4FF"
    readonly property color homeTextSubtle: "#858A95"
    readonly property color homeCardBg: "#05ffffff"
    readonly property color homeCardBorder: "#0dffffff"
    readonly property color homePopupBg: "#2c2e34"
    readonly property color homeAvatarBg: "#3a4a5e"
    readonly property color homeAvatarDefaultBg: "#1c1e22"

    // ---- Settings page
    readonly property color settingsControlBg: "#14ffffff"
    readonly property color settingsValueChipBg: "#2E3034"
    readonly property color settingsSwitchOff: "#3a3c41"
    readonly property int settingsPanelPaddingLeft: 32
    readonly property int settingsPanelPaddingRight: 39
    readonly property int settingsPanelPaddingTop: 30

    // ---- Text (eight-digit colours carry the alpha byte first)
    readonly property color textPrimary: "white"
    readonly property color textSecondary: "#b3ffffff"
    readonly property color textTertiary: "#80ffffff"
    readonly property color textQuaternary: "#73ffffff"
    readonly property color textDim: "#4dffffff"
    readonly property color textSubtle: "#33ffffff"
    readonly property color textOverlayBg: "#26ffffff"
    readonly property color textOverlayHoverBg: "#40ffffff"
    readonly property color separator: "#12ffffff"
    readonly property color danger: "#FF5C5C"

    // ---- Preview drop-destination panel
    readonly property color dropDestNormalBg: Qt.rgba(0, 0, 0, 0.4)
    readonly property color dropDestActiveBg: Qt.rgba(0x31 / 255, 0x97 / 255, 0xFF / 255, 0.4)
    readonly property color dropDestDisabledBg: Qt.rgba(1, 0, 0, 0.4)

    // ---- Background-removal jobs
    readonly property color cutoutTaskPopoverBg: "#26292F"
    readonly property color cutoutGeneratingGradientA: "#7EE8E0"
    readonly property color cutoutGeneratingGradientB: "#B9A6F2"
    readonly property color cutoutGeneratingGradientC: "#F5A8DE"
    readonly property color cutoutStopButtonBorder: "#30343C"

    // ---- Keyboard shortcuts window
    readonly property color shortcutsContentCardBg: "#141415"
    readonly property color shortcutsTabActiveBg: "#34383D"

    // ---- Sizes
    readonly property int tabBarHeight: 52
    readonly property int toolBarHeight: 70
    readonly property real previewChromeOverhang: 4
    readonly property real previewTopInset: 8
    readonly property real previewSideInset: 8
    readonly property int titleBarHeight: 36
    readonly property int controlBarHeight: 36
    readonly property int importBtnHeight: 36

    // ---- Track palette: one colour family per clip kind
    readonly property color trackBgmFill: "#393173"
    readonly property color trackBgmBorder: "#9B8AFF"
    readonly property color trackBgmTitle: "#B698FF"
    readonly property color trackBgmDuration: "#9D83E3"
    readonly property color trackBgmDot: "#9B8AFF"
    readonly property color trackBgmMenu: "#634FDF"
    readonly property color trackBgmBeat: "#C875FF"
    readonly property color trackBgmPictogram: "#6348BD"

    readonly property color trackSoundFxFill: "#452962"
    readonly property color trackSoundFxBorder: "#EE6DFF"
    readonly property color trackSoundFxTitle: "#EC5DFF"
    readonly property color trackSoundFxDuration: "#B94DD0"
    readonly property color trackSoundFxDot: "#EE6DFF"
    readonly property color trackSoundFxMenu: "#8F3EAA"
    readonly property color trackSoundFxBeat: "#C875FF"
    readonly property color trackSoundFxPictogram: "#7E32A9"

    readonly property color trackTitleFill: "#0A4A4D"
    readonly property color trackTitleBorder: "#00FDFF"
    readonly property color trackTitleTitle: "#00FDFF"
    readonly property color trackTitleDuration: "#04B5B7"
    readonly property color trackTitleDot: "#0ABCBF"
    readonly property color trackTitleMenu: "#127A7B"

    readonly property color trackAutoCaptionFill: "#815F03"
    readonly property color trackAutoCaptionBorder: "#FFC455"
    readonly property color trackAutoCaptionTitle: "#FFC455"
    readonly property color trackAutoCaptionDuration: "#B78C3D"
    readonly property color trackAutoCaptionDot: "#FFC455"
    readonly property color trackAutoCaptionMenu: "#BF8E33"

    readonly property color trackPipFill: "#063E88"
    readonly property color trackPipBorder: "#22A3FF"
    readonly property color trackPipTitle: "#22A3FF"
    readonly property color trackPipDuration: "#22A3FF"
    readonly property color trackPipDot: "#5CB3FF"
    readonly property color trackPipMenu: "#0F58BA"

    readonly property color trackAutoCaptionTranslatedFill: "#7D570B"
    readonly property color trackAutoCaptionTranslatedBorder: "#FFB963"
    readonly property color trackAutoCaptionTranslatedTitle: "#FFB963"
    readonly property color trackAutoCaptionTranslatedDuration: "#BD833D"
    readonly property color trackAutoCaptionTranslatedDot: "#FFB963"
    readonly property color trackAutoCaptionTranslatedMenu: "#C88C32"

    readonly property color trackVoiceFill: "#54272B"
    readonly property color trackVoiceBorder: "#FF5C5C"
    readonly property color trackVoiceTitle: "#FF6464"
    readonly property color trackVoiceDuration: "#DC5758"
    readonly property color trackVoiceDot: "#FF5C5C"
    readonly property color trackVoiceMenu: "#D14949"
    readonly property color trackVoicePictogram: "#953838"

    // ---- Timeline colours
    readonly property color timelineTrackBg: "#1E2128"
    readonly property color timelineClipSelected: "#FFCC01"
    readonly property color timelineClipSelectedPhoto: trackPipBorder
    readonly property color timelineClipSelectedPip: timelineClipSelectedPhoto
    readonly property color timelineClipSelectedMusic: trackBgmBorder
    readonly property color timelineClipSelectedText: trackTitleBorder
    readonly property color timelinePlayhead: "#FFFFFF"
    readonly property color timelineRulerText: "#8FFFFFFF"
    readonly property color timelineRulerTick: "#4DFFFFFF"
    readonly property color timelineClipPlaceholder: "#2A2D35"
    readonly property color timelineClipGap: "#1E2128"
    readonly property color timelineHintText: "#535965"
    readonly property color timelineHintBandBg: "#24272C"
    readonly property color timelineWaveformIdle: "#5D626F"
    readonly property color timelineWaveformSelectedBar: "#997D0D"
    readonly property color timelineWaveformSelectedBg: "#332E19"
    readonly property color timelineWaveformSelected: timelineWaveformSelectedBar

    // ---- Older names of palette entries, and two clip fills
    readonly property color trackMusicBg: trackBgmFill
    readonly property color trackMusicTitle: trackBgmTitle
    readonly property color trackTextBg: trackTitleFill
    readonly property color trackTextTitle: trackTitleTitle
    readonly property color trackSubtitleAutoCaptionBg: trackAutoCaptionFill
    readonly property color trackSubtitleAutoCaptionBorder: trackAutoCaptionBorder
    readonly property color trackStickerBg: trackPipFill
    readonly property color trackStickerTitle: trackPipDot
    readonly property color trackPhotoBg: trackPipFill
    readonly property color trackPhotoTitle: trackPipDot
    readonly property color clipNormal: "#2E6BFF"
    readonly property color clipBg: "#0A0A0A"

    // ---- Typography
    readonly property string fontFamily: fontFamilyFor(typeof i18n !== "undefined" && i18n ? i18n.language : "")
    readonly property int fontSmall: 11
    readonly property int fontRulerLabel: 12
    readonly property int fontBody: 13
    readonly property int fontTitle: 16

    // ---- Icons
    readonly property string iconBase: "qrc:/qt/qml/JX/resources/components/"

    // ---- Radii and padding
    readonly property int radiusSm: 4
    readonly property int radiusMd: 8
    readonly property int panelPadding: 12
    readonly property int rowHeight: 48
    readonly property int clipMinWidth: 16
    readonly property int clipThumbWidth: 40
    readonly property int clipFrameWidth: clipThumbWidth + 1

    // ---- Timeline surfaces and clip labels
    readonly property color timelineSummaryBg: "#101113"
    readonly property color timelineDividerHairline: "#36373c"
    readonly property color timelineClipSelOuter: "#17191d"
    readonly property color trackMusicTitleDim: trackBgmDuration
    readonly property color trackTextBgFilled: trackTitleFill
    readonly property color trackTextTitleDim: trackTitleDuration
    readonly property color trackPipBgFilled: trackPipFill
    readonly property color trackPipTitleDim: trackPipDot
    readonly property color clipBadgeBg: "#80000000"
    readonly property color clipBadgeText: "#FFFFFFFF"
    readonly property color clipDurationLabelColor: "#B3FFFFFF"

    // ---- Timeline sizes
    readonly property int trackHeaderColumnWidth: 62
    readonly property int trackRowGap: 6
    readonly property int trackLaneGap: 2
    readonly property int trackRowThin: 20
    readonly property int trackRowMain: 40
    readonly property int trackLaneExpandedStep: trackRowThin + trackLaneGap
    readonly property int foldedSubLaneMaxVisible: 3
    readonly property int sliceHandleOverhang: 24
    readonly property int sliceMainHandleIconSize: 16
    readonly property int sliceSideTrimHitHalfWidth: 7
    readonly property int clipCardSize: 40
    readonly property int clipCardGap: 1
    readonly property int clipCardPitch: clipCardSize + clipCardGap
    readonly property int clipBodySeamPx: 1
    readonly property int transportBarHeight: 48
    readonly property int clipActionBarHeight: 44
    readonly property int rulerHeight: 20

    // ---- Timeline playback smoothing (0 keeps the scroll on whole pixels)
    readonly property int timelineSmoothMs: 0
    readonly property int timelineSeekSnapWindowMs: 64
    readonly property int timelineClickSeekSmoothMs: 300
    readonly property int timelineClickSeekGateGraceMs: 40

    // The UI family for a language code. The CJK families are subsets named
    // apart from the full families so the font picker never offers them.
    function fontFamilyFor(language) {
        if (language === "zh_CN" || language === "zh")
            return "NotoSansSCSubsetUI"
        if (language === "zh_TW")
            return "NotoSansTCSubsetUI"
        if (language === "ja")
            return "NotoSansJPSubsetUI"
        if (language === "ko")
            return "NotoSansKRSubsetUI"
        if (language === "th")
            return "NotoSansThaiUI"
        if (language === "hi")
            return "NotoSansDevanagariUI"
        return "Noto Sans"
    }

    // Offset of a lane's sub-row from lane 0's; folded lanes share the row.
    function laneY(laneIndex, expandedDisplay) {
        return expandedDisplay ? laneIndex * trackLaneExpandedStep : 0
    }

    // "Split (Ctrl+B)" -> "Split": cut at the first " (" anywhere in the text.
    function stripKeyHint(text) {
        const s = String(text)
        const at = s.indexOf(" (")
        return at < 0 ? text : s.substring(0, at)
    }

    // Folded display keeps up to three lanes peeking out of the 20 px row:
    // lane 0 whole at the bottom, lane 1 smaller above, lane 2 a 3 px sliver.
    // -100 parks the hidden lanes off screen.
    function foldedSubLaneY(subLaneIndex, laneCount) {
        if (laneCount <= 1)
            return 0
        if (laneCount === 2)
            return subLaneIndex === 0 ? 11 : 0
        switch (subLaneIndex) {
        case 0: return 13
        case 1: return 5
        case 2: return 0
        default: return -100
        }
    }

    function foldedSubLaneHeight(subLaneIndex, laneCount) {
        if (laneCount <= 1)
            return trackRowThin
        if (laneCount === 2)
            return 9
        switch (subLaneIndex) {
        case 0: return 7
        case 1: return 6
        case 2: return 3
        default: return 0
        }
    }

    // Vertical drag pixels per lane; folded, the average lane spacing inside
    // the shared row, so a full-row drag can still change lanes.
    function draggingPxPerLane(expandedDisplay, laneCount) {
        if (expandedDisplay)
            return trackLaneExpandedStep
        return trackRowThin / Math.max(1, laneCount)
    }

    // Holds a vertical clip drag within the lanes a drop can reach, including
    // the new-lane places below lane 0 (-1) and above the top (maxLane + 0.5),
    // in the same continuous lane coordinate the drop resolution uses.
    function clampTimelineSliceDragDy(currentSubLane, pxPerLane, maxLane, dy, allowNewLane) {
        if (!(pxPerLane > 0))
            return dy
        if (allowNewLane === false)
            return 0
        let cont = currentSubLane - dy / pxPerLane
        cont = Math.min(Math.max(cont, -1), maxLane + 0.5)
        return (currentSubLane - cont) * pxPerLane
    }

    // Holds a horizontal clip drag within the track row; with clampRight false
    // only the left edge is held (the project grows when the drop commits).
    // A main-lane card travels between the first and the last of the lane's
    // `cardCount` slots: the drag offset of a card at `baseX`, held there.
    function clampCardDragDx(baseX, dx, cardCount) {
        const last = Math.max(0, cardCount - 1) * clipCardPitch
        return Math.max(0, Math.min(last, baseX + dx)) - baseX
    }

    function clampTimelineSliceDragDx(trackRow, baseX, sliceVisualWidth, dx, clampRight) {
        const holdRight = clampRight === undefined ? true : clampRight
        if (!trackRow)
            return dx
        const tw = trackRow.width
        if (!(sliceVisualWidth > 0) || !(tw > 0))
            return dx
        const left = baseX + dx
        if (holdRight) {
            const maxLeft = Math.max(0, tw - sliceVisualWidth)
            return Math.min(Math.max(left, 0), maxLeft) - baseX
        }
        return Math.max(left, 0) - baseX
    }
}
