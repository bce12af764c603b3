import QtQuick
import QtQuick.Window
import QtTest
import JX

// The waveform strip's contract with the "jxwave" provider: the URL of the
// visible tiles, mirrored ranges, colour tokens, the encoded path, and the
// pictogram request and readiness bump keyed by the path itself.
Item {
    width: 1200
    height: 200

    Component {
        id: stripComponent
        WaveformStrip {
            width: 8192
            height: 20
            assetPath: "/media/clip.mp4"
            mediaBeginUs: 0
            mediaDurationUs: 8192000
        }
    }

    TestCase {
        name: "WaveformStrip"
        when: windowShown

        function make(props) {
            const strip = createTemporaryObject(stripComponent, parent, props || {})
            verify(strip)
            return strip
        }
        function query(url) { return url.substring(url.indexOf("?") + 1) }
        function px(v) { return Math.floor(v * Screen.devicePixelRatio + 0.5) }

        function test_visibleTilesMakeTheUrl() {
            const strip = make({"windowLeftPx": 1500, "windowWidthPx": 1200, "tint": "#5D626F"})
            compare(strip._url, "image://jxwave//media/clip.mp4?us=1024000&dur=2048000&w=" + px(2048) + "&h=" + px(20)
                    + "&v=0&barW=1&pitch=1&color=5d626fff")
            strip.windowLeftPx = 1600 // inside the same tiles: the same picture
            verify(strip._url.indexOf("us=1024000&dur=2048000") > 0)
            strip.reverse = true
            verify(strip._url.indexOf("us=5120000&dur=2048000") > 0, "the mirrored sub-range")
            const image = findChild(strip, "waveImage")
            compare(image.x, 1024)
            compare(image.width, 2048)
        }

        function test_wholeStripWithoutAWindowAndCaps() {
            const strip = make({"width": 600, "mediaDurationUs": 5000000})
            compare(query(strip._url), "us=0&dur=5000000&w=" + px(600) + "&h=" + px(20) + "&v=0&barW=1&pitch=1")
            const reversed = make({"width": 600, "mediaDurationUs": 5000000, "reverse": true})
            compare(reversed._url, strip._url, "without a window only the flip differs")
            const wide = make({"width": 20000})
            compare(wide._imgW, 8192)
            const beyond = make({"width": 1000, "windowLeftPx": 3000, "windowWidthPx": 500})
            compare(beyond._url, "", "a window past the strip shows nothing")
            verify(!findChild(beyond, "waveImage").visible)
        }

        function test_colourTokens_data() {
            return [
                {tag: "grey", tint: "#5D626F", token: "&color=5d626fff"},
                {tag: "amber", tint: "#997D0D", token: "&color=997d0dff"},
                {tag: "white at 0.1", tint: Qt.rgba(1, 1, 1, 0.1), token: "&color=ffffff1a"},
                {tag: "transparent", tint: "transparent", token: ""},
                {tag: "red at alpha 0", tint: Qt.rgba(1, 0, 0, 0), token: "&color=ff000000"},
            ]
        }

        function test_colourTokens(data) {
            compare(make({"tint": data.tint})._tintQuery, data.token)
        }

        function test_pathsTravelEncodedAndReadinessBumpsTheVersion() {
            const path = "/media/a b?c#d%e&f.wav"
            const before = EditorSession.pictogramRequests.length
            const strip = make({"assetPath": path})
            compare(EditorSession.pictogramRequests.length, before + 1)
            compare(EditorSession.pictogramRequests[before], path, "the cache's key is the path itself")
            verify(strip._url.indexOf("image://jxwave//media/a%20b%3Fc%23d%25e%26f.wav?us=") === 0, strip._url)
            EditorSession.reportPictogramReady("/media/other.wav")
            compare(strip._version, 0)
            EditorSession.reportPictogramReady(path)
            compare(strip._version, 1)
            verify(strip._url.indexOf("&v=1&") > 0)
        }
    }
}
