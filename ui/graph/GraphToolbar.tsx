// The graph view's filters: thoughts only or with their blocks, a search, a tag, shared-tag edges.
import { Search } from 'lucide-react';
import type { Translator } from '../shell/i18n';

interface GraphToolbarProps {
  t: Translator;
  detailed: boolean;
  onDetailed(detailed: boolean): void;
  search: string;
  onSearch(search: string): void;
  tag: string;
  tags: readonly string[];
  onTag(tag: string): void;
  sharedTags: boolean;
  onSharedTags(sharedTags: boolean): void;
}

export function GraphToolbar(props: GraphToolbarProps) {
  const { t } = props;
  return (
    <div className="graph-toolbar">
      <div className="graph-switch" role="group">
        <button type="button" aria-pressed={!props.detailed} onClick={() => props.onDetailed(false)}>
          {t.t('Thoughts')}
        </button>
        <button type="button" aria-pressed={props.detailed} onClick={() => props.onDetailed(true)}>
          {t.t('Detailed')}
        </button>
      </div>
      <label className="graph-search">
        <Search aria-hidden size={15} />
        <input
          type="search"
          aria-label={t.t('Search graph')}
          placeholder={t.t('Find a connection...')}
          value={props.search}
          onChange={(event) => props.onSearch(event.currentTarget.value)}
        />
      </label>
      <select
        className="graph-tag"
        aria-label={t.t('Filter graph by tag')}
        value={props.tag}
        onChange={(event) => props.onTag(event.currentTarget.value)}
      >
        <option value="">{t.t('All tags')}</option>
        {props.tags.map((tag) => (
          <option key={tag} value={tag}>
            {tag}
          </option>
        ))}
      </select>
      <label className="graph-shared-tags">
        <input
          type="checkbox"
          checked={props.sharedTags}
          onChange={(event) => props.onSharedTags(event.currentTarget.checked)}
        />
        {t.t('Shared tags')}
      </label>
    </div>
  );
}
