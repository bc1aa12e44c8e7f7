<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ja_JP">
<context>
    <name>Tamrisk</name>
    <message>
        <source>ﾄﾞﾗｲﾌﾞの情報</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1ｸﾗｽﾀ当たりのｾｸﾀ数:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1ｾｸﾀ当たりのﾊﾞｲﾄ数:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>使用可能ｸﾗｽﾀ数:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全ｸﾗｽﾀ数:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>除外あり</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾊｰﾄﾞﾘﾝｸは1回(重複 %1 ﾊﾞｲﾄ)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>他のﾌｧｲﾙｼｽﾃﾑも</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>完全には読めなかったﾌｫﾙﾀﾞ %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>、</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全容量 %1M</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未使用 %1M</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全ﾌｧｲﾙ数 未調査</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全ﾌｧｲﾙ数 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全ﾌｫﾙﾀﾞ数 未調査</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全ﾌｫﾙﾀﾞ数 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 ﾊﾞｲﾄ/ｸﾗｽﾀ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全容量 999,999M</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>使用済 999,999M</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全ﾌｧｲﾙ数 99999999</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全ﾌｫﾙﾀﾞ数 99999999</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>999999 ﾊﾞｲﾄ/ｸﾗｽﾀ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>フォルダ内のファイル</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最新の情報に更新(&amp;R)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このフォルダのファイルをディスクから読み直します (F5)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>名前</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>サイズ(バイト)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>クラスタ単位(バイト)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>割合</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>更新日時</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>種類</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ファイル</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>シンボリックリンク</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>名前付きパイプ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ソケット</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>キャラクタデバイス</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ブロックデバイス</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>その他</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 を読み込み中… %2 個</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 のファイル %2 個&#x3000;合計 %3 バイト（クラスタ単位 %4 バイト）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このフォルダの中を読めませんでした（%1）。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>一覧の途中で読み取りエラーが起きたため、読めた分だけを表示しています。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 個の項目は大きさを調べられなかったため、表示していません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 個のファイルは調査の除外パターンに合うため、表示していません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>名前が多すぎるため、一覧は途中までです。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>調査の後に、このフォルダのファイルが変わっています（調査時は %1 個 %2 バイト）。ツリーの大きさは調査時のままです。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>調査の後に、このフォルダは更新されています（%1）。ファイルの名前が変わったかもしれません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>「このフォルダを再調査」で結果を更新できます。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>調査ではこのフォルダを読み切れなかったため、調査時とは比べられません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このフォルダは別のファイルシステムにあるなどの理由で、調査では中を調べていません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このフォルダは今の調査結果にありません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ(&amp;F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>名前を付けて保存(&amp;A)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>調査結果をテキストの報告として名前を付けて保存します
名前を付けて保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>名前を付けて保存(CSV形式)(&amp;C)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>調査結果を CSV 形式で保存します
CSV形式で保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tamriskの終了(&amp;X)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>アプリケーションを終了します
終了</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>編集(&amp;E)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>クリップボードにコピー(&amp;C)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>クリップボードにコピー
コピー</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>クラスタを考慮する(&amp;C)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>クラスタサイズを考慮する
クラスタサイズを考慮する／しない</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全フォルダを展開する(&amp;O)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>すべてのフォルダを展開します
全フォルダを展開</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>フォルダをたたむ(&amp;F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>フォルダをたたみます
フォルダをたたむ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>名前順(&amp;N)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>フォルダを名前順に並べます
名前順</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>サイズ順(&amp;O)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>フォルダをサイズ順に並べます
サイズ順</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ドライブ情報(&amp;D)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>選択したドライブの情報を表示します
ドライブ情報</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>大きいファイル一覧(&amp;L)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>調べたフォルダの中の大きいファイルを一覧にします
大きいファイル一覧</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このフォルダのファイル(&amp;I)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>選んだフォルダの中のファイルをディスクから読んで一覧にします
このフォルダのファイル</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ツリーマップ(&amp;M)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>フォルダの大きさを面積で表す図の表示/非表示を切り替えます
ツリーマップの表示切り替え</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾂｰﾙ ﾊﾞｰ(&amp;T)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ツール バーの表示/非表示を切り替えます
ツール バーの表示切り替え</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｽﾃｰﾀｽ ﾊﾞｰ(&amp;S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ステータス バーの表示/非表示を切り替えます
ステータス バーの表示切り替え</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>設定(&amp;S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>オプション(&amp;O)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>オプションを設定します
オプション</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ(&amp;H)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ヘルプ(&amp;H)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ヘルプを表示します
ヘルプ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報(Tamrisk) (&amp;A)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>プログラムの情報、バージョン、著作権を表示します
バージョン情報</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ファイルマネージャで開く(&amp;O)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このフォルダをファイルマネージャで開きます</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>パスをコピー(&amp;C)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このフォルダのパスをクリップボードにコピーします</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このフォルダの中のファイルをディスクから読んで一覧にします</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このフォルダを再調査(&amp;R)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このフォルダだけを調べ直し、結果を置き換えます</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このフォルダを新しく調査(&amp;N)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このフォルダを選択して、新しい結果として調査します</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ごみ箱に移動(&amp;D)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このフォルダをごみ箱に移動し、合計から差し引きます</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>フォルダをツリーで表示(&amp;S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このファイルのあるフォルダをツリーで開いて選びます</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このファイルをファイルマネージャで、フォルダの中に選んで表示します</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このファイルのパスをクリップボードにコピーします</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このファイルをごみ箱に移動し、合計から差し引きます</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報(Tamrisk)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>使い方: ヘルプと README.md</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不具合の報告: issue tracker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>中断</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索しています</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>オプション</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>起動と同時に調査開始</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>色変更</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>占有率大の色</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>占有率小の色</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100%の値</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全使用容量（従来通り）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ドライブの全容量</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>占有率大のしきい値(%)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾄﾞﾗｲﾌﾞﾎﾞﾀﾝの折り返し数
(0で折り返ししない)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>調査中フォルダ名を表示しない（高速化）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾀﾞｲｱﾛｸﾞ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>大きいファイル一覧の件数(0で作らない)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>調査のスレッド数(0で自動)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ハードリンクは最初の1つだけ数える</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>他のファイルシステムにも入る</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>除外するパターン(1行に1つ)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ドライブ情報</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>オプションプロパティ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>無題</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾚﾃﾞｨ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>お知らせ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>現在このドライブは使えません</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索を開始できませんでした</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索を最後まで行えませんでした</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>フォルダ（ディレクトリ）をドロップしてください</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上の階層へ戻る</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>調査したいフォルダの選択</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>調査を開始します</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>を選択</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ごみ箱に移動</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>フォルダ「%1」とその中のすべてをごみ箱に移動しますか？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ファイル「%1」をごみ箱に移動しますか？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ごみ箱に移動できませんでした。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このフォルダのあるファイルシステムには使えるごみ箱がないため、ごみ箱に移動しませんでした。何も削除していません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>調査したフォルダとドライブそのものは、ごみ箱に移動できません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このフォルダは見つかりません。移動または削除されたようです。上のフォルダを再調査してください。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このフォルダは別のファイルシステムにあり、この調査では中を調べていません。「このフォルダを新しく調査」で調べられます。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このフォルダを選択できませんでした。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ファイルマネージャを開けませんでした。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>フォルダを開く既定のアプリケーション「%1」はディスクの使用量を調べるソフトのため、フォルダを渡しませんでした。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>パスは「パスをコピー」でコピーできます。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>フォルダ「%1」をごみ箱に移動しました。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ファイル「%1」をごみ箱に移動しました。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ディスクの空き容量は、ごみ箱を空にするまで増えません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ごみ箱の大きさ </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> 以上（すべては数えられませんでした）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 直下のファイル</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 内の小さな項目 %2 個</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ヘルプのページが見つかりません。
次の場所にあるはずのファイルです:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ブラウザでヘルプを開けませんでした。
ヘルプのページは次の場所にあります:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>無効なﾌｧｲﾙ名です。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾄﾞｷｭﾒﾝﾄの保存に失敗しました。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>名前を付けて保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>すべてのﾌｧｲﾙ (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSVファイル名の指定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSVファイルを書き込めませんでした。
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>開く</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正の整数を入力してください。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>整数を入力してください。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ヘルプ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>折り返し数を変更したときはTamriskを再起動してください。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>yyyy/MM/dd HH:mm:ss</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>フォルダ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>大きいファイル一覧</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>調査の結果がありません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>大きいファイル一覧は作られていません（オプションの「検索」で件数を指定します）。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 の中の大きいファイル %2 件</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
